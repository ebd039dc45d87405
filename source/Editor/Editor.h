// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenView/GardenView.h"
#include "Processor/Processor.h"
#include "Theme.h"
#include "Widgets.h"

#include <memory>

namespace plenth
{

/** The plug-in window, 1100 x 720: a header with the logo and "NEW TRACK", the garden, and a
    deck with the Listen and Seed selectors, the Water and Sun knobs, the loudness readouts,
    the output meter and "RESET". It owns no audio state: every control is bound to a
    parameter or sends a request, so a host may close and reopen it at any time. A 60 Hz
    timer advances the garden and refreshes the readouts. Message thread only. */
class Editor : public juce::AudioProcessorEditor
    , private juce::Timer
{
public:
    explicit Editor (Processor& p);
    /** The window on p's parameters and commands, showing the columns and readouts of feed. */
    Editor (Processor& p, const DisplayFeed& feed);
    ~Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Turns the published measurements into the readouts and the status message, feeds the
        meter and repaints what changes. The timer calls it after advancing the garden. */
    void refresh();
    /** The chosen seed's line in the Seed section. */
    juce::String seedDescription() const;
    /** The logo drawn in the header, from its SVG; null where the bytes are no picture. */
    static std::unique_ptr<juce::Drawable> parseLogo (const void* data, size_t size);

    Processor& processor;
    const DisplayFeed& display;
    theme::LookAndFeel lookAndFeel;
    std::unique_ptr<juce::Drawable> logo;
    GardenView garden;
    juce::TextButton newTrackButton { "NEW TRACK" }, resetButton { "RESET" };
    ui::Selector listenSelector, seedSelector;
    ui::Knob waterKnob, sunKnob;
    ui::LedMeter meter;
    DisplayFeed::Reader meterColumns; // the output peaks of the columns since the last refresh
    // written by refresh, drawn by paint
    juce::String shortTermText, integratedText, truePeakText, statusText;
    juce::TooltipWindow tooltipWindow { this, 600 };

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace plenth

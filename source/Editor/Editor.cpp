// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The window: its parts, their places, the commands and the timer.
#include "Editor.h"
#include "EditorLayout.h"
#include "PLAssets.h"

namespace plenth
{
using namespace layout;

namespace
{
    /** The seed buttons: "STREAMING  -14". */
    juce::StringArray seedButtonLabels()
    {
        juce::StringArray labels;
        for (const auto& s : seeds())
            labels.add (juce::String (s.name).toUpperCase() + "  " + juce::String ((int) s.lufs));
        return labels;
    }
} // namespace

Editor::Editor (Processor& p)
    : Editor (p, p.display())
{
}

Editor::Editor (Processor& p, const DisplayFeed& feed)
    : AudioProcessorEditor (p)
    , processor (p)
    , display (feed)
    , garden (feed, p.state)
    , listenSelector (p.state, pid::listen, { "BEFORE", "AFTER" })
    , seedSelector (p.state, pid::seed, seedButtonLabels())
    , waterKnob (p.state, pid::water, "Water", waterTint, false)
    , sunKnob (p.state, pid::sun, "Sun", sunTint, true)
    , meterColumns (feed)
{
    setLookAndFeel (&lookAndFeel);
    tooltipWindow.setLookAndFeel (&lookAndFeel);
    logo = parseLogo (PLAssets::kovlogo_svg, (size_t) PLAssets::kovlogo_svgSize);

    newTrackButton.setTooltip ("Working on another song? Let the plug-in forget what it drank, then water again while the new track plays.");
    resetButton.setTooltip ("Reset the integrated loudness and the true-peak hold.");
    newTrackButton.onClick = [this]
    { processor.forget(); };
    resetButton.onClick = [this]
    { processor.resetMeters(); };
    addAndMakeVisible (newTrackButton);
    addAndMakeVisible (resetButton);

    addAndMakeVisible (garden);
    listenSelector.horizontal = true;
    addAndMakeVisible (listenSelector);
    seedSelector.horizontal = true;
    addAndMakeVisible (seedSelector);
    // The seed's line belongs to the deck, which is painted only when asked: a new seed,
    // clicked or automated, asks at once.
    seedSelector.onChange = [this] (int)
    { repaint (seedDescriptionArea()); };
    addAndMakeVisible (waterKnob);
    addAndMakeVisible (sunKnob);
    waterKnob.getSlider().setTooltip ("How much you water: 0 % = your track as it is, 100 % = mastered to the seed's loudness, above 100 % = too much (louder, squashed).");
    sunKnob.getSlider().setTooltip ("Sun: darker (less highs, a bit more low end) or brighter (more highs).");
    addAndMakeVisible (meter);

    setSize (windowWidth, windowHeight);
    sendLookAndFeelChange();
    refresh();
    startTimerHz (60);
}

Editor::~Editor()
{
    stopTimer();
    setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);
}

std::unique_ptr<juce::Drawable> Editor::parseLogo (const void* data, size_t size)
{
    return juce::Drawable::createFromImageData (data, size);
}

void Editor::resized()
{
    const int d = deckR.getY();
    newTrackButton.setBounds (962, 12, 124, 32);
    garden.setBounds (gardenR);
    listenSelector.setBounds (30, d + 34, 210, 34);
    seedSelector.setBounds (262, d + 34, 356, 40);
    waterKnob.setBounds (640, d + 28, 104, 116);
    sunKnob.setBounds (750, d + 28, 104, 116);
    resetButton.setBounds (980, d + 74, 62, 24);
    meter.setBounds (1052, d + 30, 14, 104);
}

void Editor::timerCallback()
{
    garden.advance (juce::Time::getMillisecondCounterHiRes());
    refresh();
}

} // namespace plenth

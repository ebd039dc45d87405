// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenView/GardenView.h"
#include "Processor/Processor.h"
#include "Processor/WindowSize.h"
#include "Theme.h"
#include "Theme/CachedPicture.h"
#include "Theme/ScreenContext.h"
#include "Widgets.h"

#include <memory>

namespace plenth
{

/** The plug-in window, 1100 x 720 at 100 %: a header with the logo, the window's size and
    "NEW TRACK", the garden, and a deck with the Listen and Seed selectors, the Match switch, the Water and Sun
    knobs, the loudness readouts, the output meter and "RESET". It owns no audio state: every
    control is bound to a parameter or sends a request, so a host may close and reopen it at
    any time. The user picks the size (75 to 200 %); everything is laid out at 100 % on a
    surface the size scales, so it is drawn sharp at any size. Each frame advances the garden and
    refreshes the readouts while the window shows: 60 times a second while the garden moves,
    less often while only its sky drifts. Message thread only. */
class Editor : public juce::AudioProcessorEditor
    , private juce::Timer
{
public:
    explicit Editor (Processor& p);
    /** The window on p's parameters and commands, showing the columns and readouts of feed. */
    Editor (Processor& p, const DisplayFeed& feed);
    ~Editor() override;

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** Shows the window at percent of its size (one of windowSize::choices; anything else is
        ignored) and keeps it with the project. */
    void setWindowSize (int percent);
    /** The user picks a size in the header's menu: this project's, and the one new windows
        open at. */
    void pickWindowSize (int percent);
    /** The window's size in per cent. */
    int windowSize() const { return shownSize; }

    /** Turns the published measurements into the readouts and the status message, feeds the
        meter and repaints what changes. The timer calls it after advancing the garden. */
    void refresh();
    /** What the status line says while Match is on, at the levels it plays each side at. */
    juce::String matchStatus (const Learned& known, const Params& params, const DisplayFeed::Readouts& readouts) const;
    /** What the chosen streaming service does to the master, for the status line, once the
        master's loudness is measured and only while the service plays it quieter; else empty. */
    juce::String streamedStatus (const Params& params, const DisplayFeed::Readouts& readouts) const;
    /** Every service's figure for the master, for the figure's tooltip. */
    juce::String streamingTooltip() const;
    /** The next service on the figure, and the one after it at the next click. */
    void nextStreamingService();
    /** The other way of Match. */
    void nextMatchWay();
    /** The way Match compares, on its button. */
    static juce::String matchWayLabel (MatchWay way);
    /** Where the service's figure is on the deck. */
    static juce::Rectangle<int> serviceFigureArea();
    /** The chosen seed's line in the Seed section. */
    juce::String seedDescription() const;
    /** The logo drawn in the header, from its SVG; null where the bytes are no picture. */
    static std::unique_ptr<juce::Drawable> parseLogo (const void* data, size_t size);

    Processor& processor;
    const DisplayFeed& display;
    theme::LookAndFeel lookAndFeel;
    /** The host's window around the editor draws through the window's renderer too. */
    juce::SharedResourcePointer<theme::ScreenLookAndFeel> screenLook;
    std::unique_ptr<juce::Drawable> logo;

    /** The window at 100 %, scaled to the chosen size: every part below lives on it. */
    struct Surface : juce::Component
    {
        explicit Surface (Editor& e)
            : editor (e)
        {
            setOpaque (true);
        }
        void paint (juce::Graphics& g) override { editor.paintSurface (g); }
        Editor& editor;
    } surface { *this };

    GardenView garden;
    juce::TextButton newTrackButton { "NEW TRACK" }, resetButton { "RESET" }, sizeButton;
    ui::Selector listenSelector, seedSelector;
    juce::ToggleButton matchSwitch { "Match loudness" };
    juce::AudioProcessorValueTreeState::ButtonAttachment matchAttachment;
    juce::TextButton matchWayButton;
    /** The streaming service's figure in the Loudness column: the deck draws its words, this
        takes the clicks and gives the tooltip. */
    struct ServiceFigure : juce::Button
    {
        explicit ServiceFigure (Editor& e)
            : juce::Button ("Streaming service")
            , editor (e)
        {
        }
        void paintButton (juce::Graphics&, bool, bool) override {}
        juce::String getTooltip() override { return editor.streamingTooltip(); }
        Editor& editor;
    } serviceFigure { *this };
    ui::Knob waterKnob, sunKnob;
    ui::LedMeter meter;
    DisplayFeed::Reader meterColumns; // the output peaks of the columns since the last refresh
    // written by refresh, drawn by paint
    juce::String shortTermText, integratedText, truePeakText, statusText, serviceName, streamingText;
    /** The tooltips, while the mouse is over the window: JUCE's tooltip window asks the
        window system where the mouse is eighteen times a second as long as it exists, and
        waits for each answer. */
    std::unique_ptr<juce::TooltipWindow> tooltips;
    int framesShown = 0;               // frames that advanced the garden
    double meterFellAt = 0.0;          // the garden's time at the last refresh, which the meter falls by
    std::array<juce::String, 6> shown; // the texts as last drawn: readouts, status and the service's figure

    static constexpr int frameMs = 1000 / 60; // between frames while the garden moves, as a timer counts it
    static constexpr int restMs = 83;         // ... and at most while it rests: under the garden's longest frame step
    /** The time between frames now, in milliseconds. */
    int frameIntervalMs() const { return intervalMs; }
    /** Whether the frames come from a timer of the editor's own, not the window's vertical blanks. */
    bool keepsItsOwnTimer() const { return isTimerRunning(); }

private:
    void timerCallback() override;
    /** A vertical blank of the window: a frame, if one is due. */
    void onVerticalBlank();
    /** Advances the garden and refreshes the readouts, unless the window is off the screen. */
    void showFrame();
    /** Frames ms apart from now on. */
    void scheduleFrames (int ms);
    /** Sets the frames to the garden's next change: sixty a second while it moves. */
    void restUntilTheGardenChanges();
    /** Back to sixty frames a second at once, as the mouse comes to the garden. */
    void wake();
    /** Whether the window is on the screen, neither hidden nor minimised. */
    bool isOnScreen();
    /** Places the parts on the surface. */
    void layOut();
    /** The window's picture at 100 %: the still plate from its cache, the texts over it. */
    void paintSurface (juce::Graphics& g);
    void paintPlate (juce::Graphics& g);
    /** The menu of sizes under the size button. */
    void showSizeMenu();

    int shownSize = windowSize::standard;
    int intervalMs = frameMs;
    double nextFrameMs = 0.0; // when the next frame is due at the vertical blanks, as Time::getMillisecondCounterHiRes
    /** Where JUCE's window paints at its own vertical blanks (Linux: a timer of the window's at
        the display's rate, 100 Hz where the display gives none), the frames come at those
        blanks, asked for and painted in one wake-up of the message thread; a timer of the
        editor's own would wake it a second time for each frame. Elsewhere the blanks come from
        the system, which may have none to give (no display output found), and a timer keeps
        the frames. */
    std::unique_ptr<juce::VBlankAttachment> verticalBlanks;
    bool wasOnScreen = false;
    int ticksSinceAskingScreen = 0;
    // the header and the deck's plate, drawn again for a new seed's line or logo
    CachedPicture<std::pair<int, const juce::Drawable*>> plate { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace plenth

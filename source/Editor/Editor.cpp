// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The window: its parts, their places, the commands and the frames.
#include "Editor.h"
#include "EditorLayout.h"
#include "PLAssets.h"

namespace plenth
{
using namespace layout;

namespace
{
    juce::String sizeLabel (int percent) { return juce::String (percent) + " %"; }

    /** The seed buttons: "STREAMING  -14". */
    juce::StringArray seedButtonLabels()
    {
        juce::StringArray labels;
        for (const auto& s : seeds())
            labels.add (juce::String (s.name).toUpperCase() + "  " + juce::String ((int) s.lufs));
        return labels;
    }

    juce::String upper (const char* words) { return juce::String (words).toUpperCase(); }
} // namespace

juce::String Editor::matchWayLabel (MatchWay way) { return way == MatchWay::asStreamed ? "AS STREAMED" : "EQUAL"; }

Editor::Editor (Processor& p)
    : Editor (p, p.display())
{
}

Editor::Editor (Processor& p, const DisplayFeed& feed)
    : AudioProcessorEditor (p)
    , processor (p)
    , display (feed)
    , garden (feed, p.state)
    , listenSelector (p.state, pid::listen, { upper (controls::listen.lowEnd), upper (controls::listen.highEnd) })
    , seedSelector (p.state, pid::seed, seedButtonLabels())
    , matchAttachment (p.state, pid::match, matchSwitch)
    , waterKnob (p.state, pid::water, controls::water.name, waterTint, false)
    , sunKnob (p.state, pid::sun, controls::sun.name, sunTint, true)
    , meterColumns (feed)
{
    setLookAndFeel (&lookAndFeel);
    addMouseListener (this, true); // hears the mouse come to any part, and leave the window
    logo = parseLogo (PLAssets::kovlogo_svg, (size_t) PLAssets::kovlogo_svgSize);

    newTrackButton.setTooltip ("Working on another song? Let the plug-in forget what it drank, then water again while the new track plays.");
    resetButton.setTooltip ("Reset the integrated loudness and the true-peak hold.");
    newTrackButton.onClick = [this]
    { processor.forget(); };
    resetButton.onClick = [this]
    { processor.resetMeters(); };
    sizeButton.setTooltip ("The window's size.");
    sizeButton.onClick = [this]
    { showSizeMenu(); };
    setOpaque (true);
    addAndMakeVisible (surface);
    for (auto* c : std::initializer_list<juce::Component*> { &newTrackButton, &resetButton, &sizeButton, &garden, &listenSelector, &seedSelector,
                                                             &matchSwitch, &matchWayButton, &waterKnob, &sunKnob, &meter, &serviceFigure })
        surface.addAndMakeVisible (c);
    // the knobs, selectors and buttons change only when touched: their pictures are kept
    for (auto* c : std::initializer_list<juce::Component*> { &newTrackButton, &resetButton, &sizeButton, &listenSelector, &seedSelector, &matchSwitch,
                                                             &matchWayButton, &waterKnob, &sunKnob })
        c->setBufferedToImage (true);
    listenSelector.horizontal = true;
    seedSelector.horizontal = true;
    // The seed's line belongs to the deck, which is painted only when asked: a new seed,
    // clicked or automated, asks at once.
    seedSelector.onChange = [this] (int)
    { surface.repaint (seedDescriptionArea()); };
    matchSwitch.setTitle (controls::match.name);
    matchSwitch.setTooltip ("Match: compare Before and After at the same loudness. The louder one is turned down to the other's "
                            "loudness, so you hear what the mastering does, not that it is louder. Only what you hear while you "
                            "listen: the meters read the master as it is, and an export is never matched. Off by default.");
    matchWayButton.setButtonText (matchWayLabel (processor.matchWay()));
    matchWayButton.setTooltip ("How Match compares. EQUAL: Before and After equally loud, the louder turned down to the other. "
                               "AS STREAMED: each played at the level the streaming service under LOUDNESS plays it (turned down, "
                               "or up as far as that service does), so you hear them as its listeners will. Click to switch.");
    matchWayButton.onClick = [this]
    { nextMatchWay(); };
    serviceFigure.onClick = [this]
    { nextStreamingService(); };
    waterKnob.getSlider().setTooltip ("How much you water: 0 % = your track as it is, 100 % = mastered to the seed's loudness, above 100 % = too much (louder, squashed).");
    sunKnob.getSlider().setTooltip ("Sun: darker (less highs, a bit more low end) or brighter (more highs).");

    surface.setBounds (0, 0, windowWidth, windowHeight);
    layOut();
    shownSize = 0;
    setWindowSize (processor.windowSize());
    sendLookAndFeelChange();
    refresh();
    garden.onWake = [this]
    { wake(); };
#if JUCE_LINUX
    verticalBlanks = std::make_unique<juce::VBlankAttachment> (this, [this]
                                                               { onVerticalBlank(); });
#else
    startTimer (frameMs);
#endif
}

Editor::~Editor()
{
    stopTimer();
    verticalBlanks.reset();
    tooltips.reset();
    setLookAndFeel (nullptr);
}

void Editor::mouseEnter (const juce::MouseEvent&)
{
    if (tooltips != nullptr)
        return;
    tooltips = std::make_unique<juce::TooltipWindow> (this, 600);
    tooltips->setLookAndFeel (&lookAndFeel);
}

void Editor::mouseExit (const juce::MouseEvent& e)
{
    // From one part to the next the mouse leaves one and enters the other. JUCE names the
    // component it went to before it says which one it left; none where it went to another
    // window, even one that opened over this one under a still mouse.
    const auto* to = e.source.getComponentUnderMouse();
    if (to != this && ! isParentOf (to))
        tooltips.reset();
}

std::unique_ptr<juce::Drawable> Editor::parseLogo (const void* data, size_t size)
{
    return juce::Drawable::createFromImageData (data, size);
}

void Editor::resized()
{
    // the host may give the window another size than asked: the surface fills it, unscaled
    // beyond the chosen size
    surface.setTransform (juce::AffineTransform::scale ((float) shownSize / 100.0f));
}

void Editor::layOut()
{
    const int d = deckR.getY();
    newTrackButton.setBounds (962, 12, 124, 32);
    sizeButton.setBounds (880, 16, 70, 24);
    garden.setBounds (gardenR);
    listenSelector.setBounds (30, d + 34, 210, 34);
    matchSwitch.setBounds (31, d + 78, 128, 26);
    matchWayButton.setBounds (163, d + 78, 76, 26);
    serviceFigure.setBounds (serviceFigureArea());
    seedSelector.setBounds (262, d + 34, 356, 40);
    waterKnob.setBounds (640, d + 28, 104, 116);
    sunKnob.setBounds (750, d + 28, 104, 116);
    resetButton.setBounds (980, d + 74, 62, 24);
    meter.setBounds (1052, d + 30, 14, 104);
}

void Editor::nextStreamingService()
{
    processor.setStreamingService ((processor.streamingService() + 1) % numStreamingServices);
    refresh();
}

void Editor::nextMatchWay()
{
    processor.setMatchWay (processor.matchWay() == MatchWay::asStreamed ? MatchWay::equallyLoud : MatchWay::asStreamed);
    refresh();
}

void Editor::setWindowSize (int percent)
{
    if (! windowSize::isChoice (percent) || percent == shownSize)
        return;
    shownSize = percent;
    processor.setWindowSize (percent);
    sizeButton.setButtonText (sizeLabel (percent));
    // the host is told through the editor's own size; one that cannot resize keeps its frame
    setSize (juce::roundToInt (windowWidth * percent / 100.0), juce::roundToInt (windowHeight * percent / 100.0));
    resized();
}

void Editor::pickWindowSize (int percent)
{
    setWindowSize (percent);
    windowSize::setUserDefault (shownSize);
}

void Editor::showSizeMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    for (int percent : windowSize::choices)
        menu.addItem (sizeLabel (percent), true, percent == shownSize, [this, percent]
                      { pickWindowSize (percent); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&sizeButton));
}

bool Editor::isOnScreen()
{
    // Whether the window is minimised is a question to the X server, which waits for its
    // answer: asked every frame it costs more than a waiting garden's frame. It is asked a
    // few times a second; being hidden is known at once.
    if (ticksSinceAskingScreen++ % 8 == 0)
        wasOnScreen = isShowing();
    return wasOnScreen && isVisible();
}

void Editor::timerCallback() { showFrame(); }

void Editor::onVerticalBlank()
{
    // Frames keep to the 60 Hz ticks a timer would give, at the blank nearest each: at 100 Hz
    // or 144 Hz a tick falls between two blanks, and the one up to 4 ms early shows it.
    constexpr double earlyMs = 4.0;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now < nextFrameMs - earlyMs)
        return;
    showFrame();
    const double tickMs = intervalMs * (1000.0 / 60.0) / frameMs; // the interval in 60 Hz ticks
    // after a long pause (or a wake) the next frame counts from now, not from a tick long gone
    nextFrameMs = nextFrameMs + tickMs > now ? nextFrameMs + tickMs : now + tickMs;
}

void Editor::showFrame()
{
    // Nothing while the window is hidden or its host minimised; the garden takes the pause
    // as a pause when it shows again.
    if (! isOnScreen())
        return;
    garden.advance (juce::Time::getMillisecondCounterHiRes());
    refresh();
    ++framesShown;
    restUntilTheGardenChanges();
}

void Editor::scheduleFrames (int ms)
{
    intervalMs = ms;
    if (verticalBlanks == nullptr && getTimerInterval() != ms)
        startTimer (ms);
}

void Editor::restUntilTheGardenChanges()
{
    // While only the sky drifts, the next frame waits until something in it has moved half a
    // pixel, but never longer than restMs: the music's first column or a host's change of a
    // parameter shows at the next frame. It comes at the 60 Hz tick that would have shown the
    // change first: a tick before the change is due would only wake the thread and wait again.
    const double dueMs = std::min (1000.0 * garden.secondsUntilChange(), (double) restMs);
    scheduleFrames (std::clamp (frameMs * (int) std::ceil (dueMs / frameMs), frameMs, restMs));
}

void Editor::wake()
{
    if (intervalMs == frameMs)
        return;
    scheduleFrames (frameMs);
    nextFrameMs = 0.0; // the next blank
}

} // namespace plenth

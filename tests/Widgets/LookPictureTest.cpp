// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// Renders the look offscreen (header, a deck plate with section titles, both knobs, both
// selectors and the LED meter at several levels), writes PNG files for people to look at, and
// checks colours at known pixels.
#include "PLAssets.h"
#include "Processor/Processor.h"
#include "Theme.h"
#include "Widgets.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

TEST (LookPicture, DeckHeaderKnobsSelectorsAndMeter)
{
    theme::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    Processor processor;
    const auto waterTint = theme::colour::accent, sunTint = juce::Colour (0xffffcf5a);

    // the deck: background, header, a plate with two section titles
    juce::Image deck (juce::Image::ARGB, 600, 260, true);
    {
        juce::Graphics g (deck);
        g.fillAll (theme::colour::bg);
        const auto logo = juce::Drawable::createFromImageData (PLAssets::kovlogo_svg, (size_t) PLAssets::kovlogo_svgSize);
        theme::drawHeader (g, 600, logo.get(), "KOV Plenth", "one-knob mastering");
        theme::drawPlate (g, { 20.0f, 80.0f, 560.0f, 160.0f }, 8.0f);
        theme::drawSectionTitle (g, "Listen", { 30.0f, 90.0f, 250.0f, 16.0f });
        theme::drawSectionTitle (g, "Seed", { 320.0f, 90.0f, 250.0f, 16.0f });
    }
    savePicture (deck, "deck");
    EXPECT_TRUE (looksLike (deck, 5, 250, theme::colour::bg, 0));
    EXPECT_TRUE (looksLike (deck, 590, 30, theme::headerColour, 0));
    EXPECT_TRUE (looksLike (deck, 590, 55, theme::colour::groove, 0)) << "the header's bottom rule";
    EXPECT_TRUE (looksLike (deck, 300, 200, theme::colour::plate, 0));
    EXPECT_TRUE (looksLike (deck, 40, 98, theme::colour::groove, 0)) << "a section title's hairline";

    // both knobs: Water at 60 %, Sun bipolar at +50 %
    ui::Knob water (processor.state, pid::water, "Water", waterTint, false);
    ui::Knob sun (processor.state, pid::sun, "Sun", sunTint, true);
    processor.state.getParameter (pid::water)->setValueNotifyingHost (0.6f);
    processor.state.getParameter (pid::sun)->setValueNotifyingHost (0.75f);
    for (auto* knob : { &water, &sun })
        knob->setSize (104, 116);
    const auto waterImage = snapshot (water), sunImage = snapshot (sun);
    savePicture (waterImage, "knob-water");
    savePicture (sunImage, "knob-sun");

    // the value arc at 12 o'clock: on Water's arc (it runs from the start past the top),
    // and on Sun's (it runs from the top to the right)
    const theme::KnobGeometry k ({ 0.0f, 0.0f, 104.0f, 78.0f });
    const int topX = 52, topY = 16 + (int) std::lround (k.centre.y - k.arcRadius);
    EXPECT_TRUE (looksLike (waterImage, topX, topY, waterTint.brighter (0.17f), 40));
    EXPECT_TRUE (looksLike (sunImage, topX + 8, topY + 1, sunTint.brighter (0.17f), 40));
    const auto lowerRight = k.centre.getPointOnCircumference (k.arcRadius, 2.6f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (looksLike (waterImage, (int) lowerRight.x, 16 + (int) lowerRight.y, theme::colour::groove, 12)) << "unlit track";

    // both selectors
    ui::Selector listen (processor.state, pid::listen, { "Before", "After" });
    ui::Selector seed (processor.state, pid::seed, { "Streaming", "Balanced", "Club" });
    listen.horizontal = seed.horizontal = true;
    listen.setSize (180, 30);
    seed.setSize (270, 30);
    const auto listenImage = snapshot (listen);
    savePicture (listenImage, "selector-listen");
    savePicture (snapshot (seed), "selector-seed");
    const auto lit = theme::colour::plateHi.interpolatedWith (theme::colour::accent, 0.2f);
    EXPECT_TRUE (looksLike (listenImage, 100, 4, lit, 6)) << "After is lit";
    EXPECT_TRUE (looksLike (listenImage, 10, 4, theme::colour::plateHi, 3)) << "Before is not";

    // the LED meter at several levels
    for (const auto& [name, level] : { std::pair { "meter-quiet", 0.01f }, std::pair { "meter-loud", 0.8f }, std::pair { "meter-clip", 1.3f } })
    {
        ui::LedMeter meter;
        meter.setSize (24, 146);
        meter.setLevel (level);
        const auto image = snapshot (meter);
        savePicture (image, name);
        const auto bottom = meter.segmentBounds (1).getCentre().toInt();
        const auto top = meter.segmentBounds (14).getCentre().toInt();
        EXPECT_TRUE (looksLike (image, bottom.x, bottom.y, theme::colour::wave, 2)) << name;
        EXPECT_TRUE (looksLike (image, top.x, top.y, meter.isLit (14) ? theme::colour::clip : theme::colour::groove.brighter (0.15f), 2)) << name;
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// What the user reads over the garden: the Water gauge, the can, the status pill or the
// waiting sign, and the hints.
#include "GardenPalette.h"
#include "GardenScene.h"
#include "Theme.h"

#include <cmath>

namespace plenth
{
using namespace garden;

namespace
{
    const juce::Colour overWaterBlue { 0xff2f6fb8 };
    const juce::Colour thirstyText { 0xff8a7a1e };

    juce::Rectangle<int> nearestInts (float x, float y, float w, float h)
    {
        return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
    }

    /** One hint box; a warning has a red border and red text. */
    void drawHint (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool warn)
    {
        g.setColour (warn ? juce::Colour (0xfffff1f0).withAlpha (0.95f) : juce::Colours::white.withAlpha (0.92f));
        g.fillRoundedRectangle (r, 12.0f);
        if (warn)
        {
            g.setColour (badCol);
            g.drawRoundedRectangle (r, 12.0f, 1.5f);
        }
        g.setFont (theme::body (13.0f, true));
        g.setColour (warn ? badCol : ink);
        g.drawFittedText (text, nearestInts (r.getX() + 14.0f, r.getY() + 4.0f, std::max (r.getWidth() - 28.0f, 0.0f), std::max (r.getHeight() - 8.0f, 0.0f)),
                          juce::Justification::centred, 2);
    }

    juce::Font statusFont() { return theme::body (13.0f, true); }

    juce::Path canBody()
    {
        juce::Path b;
        b.startNewSubPath (-27.0f, -17.0f);
        b.lineTo (17.0f, -17.0f);
        b.quadraticTo (21.0f, -17.0f, 21.5f, -13.0f);
        b.lineTo (25.0f, 20.0f);
        b.quadraticTo (25.5f, 26.0f, 19.0f, 26.0f);
        b.lineTo (-31.0f, 26.0f);
        b.quadraticTo (-37.5f, 26.0f, -37.0f, 20.0f);
        b.lineTo (-31.5f, -13.0f);
        b.quadraticTo (-31.0f, -17.0f, -27.0f, -17.0f);
        b.closeSubPath();
        return b;
    }
} // namespace

void GardenScene::paintGauge (juce::Graphics& g, float waterPercent) const
{
    const float left = (float) getWidth() - 66.0f, top = 46.0f, bottom = model.groundLine() - 20.0f, height = bottom - top;
    const juce::Rectangle<float> track (left, top, 28.0f, height);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillRoundedRectangle (track, 12.0f);

    // past the seed's Water the water turns a darker blue
    const float highest = (float) controls::water.high, atTheSeed = (float) controls::waterAtTheSeed;
    const float fill = juce::jlimit (0.0f, 1.0f, waterPercent / highest) * height;
    g.setColour ((waterPercent > atTheSeed + 0.5f ? overWaterBlue : water).withAlpha (0.9f));
    g.fillRoundedRectangle ({ left, bottom - fill, 28.0f, fill }, 12.0f);

    g.setColour (ink.withAlpha (0.6f));
    g.drawRoundedRectangle (track, 12.0f, 1.5f);
    const float mark = bottom - height * atTheSeed / highest;
    g.drawLine (left - 6.0f, mark, left + 34.0f, mark, 2.0f);

    g.setFont (theme::caption (9.5f));
    g.setColour (ink.withAlpha (0.8f));
    g.drawText (juce::String (juce::roundToInt (atTheSeed)), juce::Rectangle<float> (left - 40.0f, mark - 7.0f, 32.0f, 14.0f), juce::Justification::centredRight);
    g.drawText ("WATER", juce::Rectangle<float> (left - 16.0f, 22.0f, 60.0f, 12.0f), juce::Justification::centred);

    g.setFont (theme::display (15.0f, true));
    g.setColour (ink);
    g.drawText (juce::String (juce::roundToInt (waterPercent)) + "%", juce::Rectangle<float> (left - 20.0f, bottom + 4.0f, 68.0f, 18.0f),
                juce::Justification::centred);
}

void GardenScene::drawCan (juce::Graphics& g) const
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (model.tilt).translated (model.canPos));
    const juce::Path body = canBody();
    const juce::Colour steel (0xff59636c), dark (0xff2c3339);

    g.setColour (juce::Colours::black.withAlpha (0.16f));
    g.fillPath (body, juce::AffineTransform::translation (4.0f, 6.0f));

    juce::Path spoutShape;
    spoutShape.addQuadrilateral (16.0f, 8.0f, 57.0f, -27.0f, 61.0f, -22.0f, 22.0f, 18.0f);
    g.setGradientFill (juce::ColourGradient (steel, 20.0f, 0.0f, dark, 50.0f, 0.0f, false));
    g.fillPath (spoutShape);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawLine (18.0f, 9.0f, 57.0f, -25.0f, 1.0f);

    {
        // the rose, where the drops come out
        juce::Graphics::ScopedSaveState rose (g);
        g.addTransform (juce::AffineTransform::rotation (-0.72f, 60.0f, -25.0f));
        const juce::Rectangle<float> face (57.0f, -34.0f, 8.0f, 18.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe0a070), 57.0f, -34.0f, juce::Colour (0xff9a5a30), 65.0f, -16.0f, false));
        g.fillEllipse (face);
        g.setColour (juce::Colour (0xff6e3f22));
        g.drawEllipse (face, 1.0f);
        g.setColour (juce::Colour (0xff5a3018));
        for (int n = 0; n < 5; ++n)
            g.fillEllipse (61.2f, -31.8f + 3.0f * (float) n, 1.6f, 1.6f);
    }

    juce::Path handle;
    handle.startNewSubPath (-25.0f, -17.0f);
    handle.cubicTo (-24.0f, -46.0f, 10.0f, -46.0f, 12.0f, -17.0f);
    g.setColour (dark);
    g.strokePath (handle, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.strokePath (handle, juce::PathStrokeType (1.2f), juce::AffineTransform::translation (-0.8f, -1.2f));

    juce::ColourGradient sheen (juce::Colour (0xff262c31), -37.0f, 0.0f, juce::Colour (0xff22282d), 25.0f, 0.0f, false);
    sheen.addColour (0.32, juce::Colour (0xff6d7882));
    sheen.addColour (0.55, juce::Colour (0xff47515a));
    g.setGradientFill (sheen);
    g.fillPath (body);

    {
        juce::Graphics::ScopedSaveState bands (g);
        g.reduceClipRegion (body);
        juce::ColourGradient copper (juce::Colour (0xff8f5530), -37.0f, 0.0f, juce::Colour (0xff8a502c), 25.0f, 0.0f, false);
        copper.addColour (0.32, juce::Colour (0xffe6a46e));
        g.setGradientFill (copper);
        g.fillRect (-40.0f, 19.0f, 70.0f, 3.5f);
        g.fillRect (-40.0f, -11.5f, 70.0f, 2.5f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (body, juce::PathStrokeType (1.0f));

    const juce::Rectangle<float> opening (-32.0f, -21.0f, 54.0f, 8.0f);
    g.setColour (steel);
    g.fillEllipse (opening);
    g.setColour (juce::Colour (0xff15191d));
    g.fillEllipse (-26.0f, -19.5f, 40.0f, 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawEllipse (opening, 0.8f);

    g.setFont (theme::caption (8.0f));
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.drawText ("KOV", juce::Rectangle<float> (-28.0f, 2.0f, 44.0f, 12.0f), juce::Justification::centred);
}

float GardenScene::statusWidth (const juce::String& message)
{
    if (message != measuredStatus)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (statusFont(), message, 0.0f, 0.0f);
        measuredStatusWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
        measuredStatus = message;
    }
    return measuredStatusWidth;
}

void GardenScene::paintStatus (juce::Graphics& g) const
{
    const auto s = model.state();
    const auto colour = s == State::dying ? badCol : s == State::wilting ? warnCol
                                                 : s == State::ripe      ? okCol
                                                                         : thirstyText;
    const auto message = model.statusMessage();
    const auto font = statusFont();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, message, 0.0f, 0.0f);
    const float textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();

    // a pill as wide as the message, at the garden's top left
    g.setColour (juce::Colours::white.withAlpha (0.88f));
    g.fillRoundedRectangle (190.0f, 16.0f, textWidth + 46.0f, 28.0f, 14.0f);
    g.setColour (colour);
    g.fillEllipse (200.5f, 25.5f, 9.0f, 9.0f);
    g.setFont (font);
    // Match's note after the message, in the warning colour
    const juce::String note (GardenModel::matchedNote);
    const bool matched = message.endsWith (note);
    const auto text = matched ? message.dropLastCharacters (note.length()) : message;
    g.drawText (text, juce::Rectangle<float> (216.0f, 16.0f, std::max (textWidth + 12.0f, 0.0f), 28.0f), juce::Justification::centredLeft, true);
    if (matched)
    {
        juce::GlyphArrangement before;
        before.addLineOfText (font, text, 0.0f, 0.0f);
        const float noteLeft = 216.0f + before.getBoundingBox (0, -1, true).getWidth();
        g.setColour (warnCol);
        g.drawText (note, juce::Rectangle<float> (noteLeft, 16.0f, std::max (216.0f + textWidth + 12.0f - noteLeft, 0.0f), 28.0f), juce::Justification::centredLeft, true);
    }
}

void GardenScene::paintWaitingSign (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const float ground = model.groundLine(), px = w / 2.0f - 200.0f, py = ground - 140.0f;
    const juce::Colour wood (0xff8a5a35);
    g.setColour (wood);
    g.fillRect (w / 2.0f - 6.0f, ground - 20.0f, 12.0f, 30.0f);

    const juce::Rectangle<float> board (px, py, 400.0f, 120.0f);
    g.setColour (juce::Colour (0xfff7e6c4));
    g.fillRoundedRectangle (board, 10.0f);
    g.setColour (wood);
    g.drawRoundedRectangle (board, 10.0f, 3.0f);

    g.setColour (ink);
    g.setFont (theme::display (22.0f, true));
    g.drawText ("Your garden is waiting", juce::Rectangle<float> (px, py + 22.0f, 400.0f, 42.0f), juce::Justification::centred);
    g.setColour (ink.withAlpha (0.75f));
    g.setFont (theme::body (13.0f, false));
    g.drawFittedText ("Put KOV Plenth last on your master, press play in your DAW and water your track with the can.",
                      nearestInts (px + 26.0f, py + 66.0f, 348.0f, 40.0f), juce::Justification::centred, 2);
}

std::array<GardenScene::Hint, 2> GardenScene::hints (float waterPercent) const
{
    const float middle = (float) getWidth() / 2.0f;
    std::array<Hint, 2> shown;
    if (model.pouring && model.idle > 0.3)
        shown[0] = { 1, { middle - 165.0f, 56.0f, 330.0f, 48.0f }, "Press play in your DAW: the plants drink while the music plays.", false };
    else if (model.alive && model.tooLoud > 0.6f)
        shown[0] = { 2, { middle - 190.0f, 56.0f, 380.0f, 48.0f }, "Too much water! The master is louder than the seed. Turn Water down to 100 %.", true };

    if (model.alive && waterPercent < 0.5f && ! model.dragging)
        shown[1] = { 4, { model.canPos.x + 70.0f, model.canPos.y + 34.0f, 250.0f, 46.0f }, "Grab the watering can and pour it over your track.", false };
    return shown;
}

void GardenScene::paintHints (juce::Graphics& g, float waterPercent) const
{
    for (const auto& hint : hints (waterPercent))
        if (hint.bit != 0)
            drawHint (g, hint.box, hint.text, hint.isWarning);
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Theme.h"
#include "PLAssets.h"
#include "Theme/ScreenContext.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

using namespace plenth::theme;

TEST (Fonts, EachRoleHasItsFaceHeightAndKerning)
{
    const struct
    {
        const char* role;
        juce::Font font;
        const char* family;
        const char* style;
        float kerning;
    } cases[] = {
        { "body", body (12.0f, false), "Inter", "Regular", 0.0f },
        { "body medium", body (12.0f, true), "Inter", "Medium", 0.0f },
        { "uiBold", uiBold (12.0f), "Inter", "SemiBold", 0.0f },
        { "display", display (12.0f, false), "Space Grotesk", "Medium", 0.0f },
        { "display bold", display (12.0f, true), "Space Grotesk", "Bold", 0.0f },
        { "caption", caption (12.0f), "Inter", "SemiBold", 0.1f },
        { "lcdFont", lcdFont (12.0f), "Space Grotesk", "Medium", 0.04f },
    };
    for (const auto& c : cases)
    {
        auto face = c.font.getTypefacePtr();
        ASSERT_NE (face, nullptr) << c.role;
        EXPECT_EQ (face->getName(), c.family) << c.role;
        EXPECT_EQ (face->getStyle(), c.style) << c.role;
        EXPECT_FLOAT_EQ (c.font.getHeight(), 12.0f) << c.role;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning) << c.role;
    }
}

TEST (Assets, LookupsByNameAndFileName)
{
    int size = -1;
    const char* inter = PLAssets::getNamedResource ("InterMedium_ttf", size);
    EXPECT_EQ (inter, PLAssets::InterMedium_ttf);
    EXPECT_EQ (size, PLAssets::InterMedium_ttfSize);
    EXPECT_GT (size, 100000);

    for (const char* wrong : { "intermedium_ttf", "", "Inter-Medium.ttf", static_cast<const char*> (nullptr) })
    {
        size = -1;
        EXPECT_EQ (PLAssets::getNamedResource (wrong, size), nullptr) << (wrong ? wrong : "null");
        EXPECT_EQ (size, 0) << (wrong ? wrong : "null");
        EXPECT_EQ (PLAssets::getNamedResourceOriginalFilename (wrong), nullptr) << (wrong ? wrong : "null");
    }

    EXPECT_STREQ (PLAssets::getNamedResourceOriginalFilename ("SpaceGroteskBold_ttf"), "SpaceGrotesk-Bold.ttf");
    EXPECT_STREQ (PLAssets::getNamedResourceOriginalFilename ("kovlogo_svg"), "kov-logo.svg");

    const char* names[] = { "kovlogo_svg", "InterRegular_ttf", "InterMedium_ttf", "InterSemiBold_ttf", "SpaceGroteskMedium_ttf", "SpaceGroteskBold_ttf" };
    ASSERT_EQ (PLAssets::namedResourceListSize, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ (PLAssets::namedResourceList[i], names[i]);

    const auto logo = juce::parseXML (juce::String::fromUTF8 (PLAssets::kovlogo_svg, PLAssets::kovlogo_svgSize));
    ASSERT_NE (logo, nullptr);
    EXPECT_EQ (logo->getStringAttribute ("viewBox"), "0 0 1635 797");
}

TEST (Palette, PlateLoIsPlate)
{
    EXPECT_EQ (colour::plate, colour::plateLo);
    EXPECT_EQ (headerColour.getARGB(), 0xff181c21u);
}

TEST (KnobGeometry, SizesFollowTheArea)
{
    const struct
    {
        float w, h;
        float outer, track, arc, bodyRadius;
        bool isBig;
    } cases[] = {
        { 100, 100, 48, 3.4f, 45.3f, 38.8f, false },
        { 160, 160, 78, 6.0f, 74.0f, 63.2f, true },
        { 124, 124, 60, 3.4f, 57.3f, 49.6f, false }, // R = 60 is still small
        { 126, 126, 61, 6.0f, 57.0f, 47.9f, true },
        { 24, 24, 10, 2.5f, 7.75f, 3.5f, false },
        { 120, 90, 43, 3.4f, 40.3f, 34.3f, false },
        { 104, 78, 37, 3.33f, 34.335f, 28.97f, false },
    };
    for (const auto& c : cases)
    {
        const KnobGeometry k ({ 0.0f, 0.0f, c.w, c.h });
        EXPECT_NEAR (k.outerRadius, c.outer, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR (k.trackWidth, c.track, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR (k.arcRadius, c.arc, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR (k.bodyRadius, c.bodyRadius, 1e-4) << c.w << "x" << c.h;
        EXPECT_EQ (k.isBig, c.isBig) << c.w << "x" << c.h;
    }
    const KnobGeometry small ({ 0, 0, 100, 100 });
    EXPECT_NEAR (small.glowWidth(), 8.16f, 1e-4);
    EXPECT_NEAR (small.pointerThickness(), 2.4f, 1e-4);
    EXPECT_EQ (small.centre, juce::Point<float> (50, 50));
    EXPECT_FALSE (KnobGeometry ({ 0, 0, 24, 24 }).hasBody()) << "only track and arc";
    EXPECT_EQ (KnobGeometry ({ 0, 0, 120, 90 }).centre, juce::Point<float> (60, 45));
}

TEST (LookAndFeel, SliderLayoutAndButtonFonts)
{
    LookAndFeel lf;
    juce::Slider slider;
    slider.setSize (120, 140);
    auto layout = lf.getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (15, 120, 90, 20));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 120, 118));

    slider.setSize (60, 140);
    EXPECT_EQ (lf.getSliderLayout (slider).textBoxBounds, juce::Rectangle<int> (0, 120, 60, 20));

    juce::TextButton button;
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 30).getHeight(), 12.5f);
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 20).getHeight(), 9.2f);
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), colour::bg);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), colour::plateHi.brighter (0.15f));

    auto* box = lf.createSliderTextBox (slider);
    EXPECT_TRUE ((bool) box->getProperties()["lcd"]);
    EXPECT_EQ (box->getTooltip(), "Click to type a value");
    EXPECT_EQ (box->getFont().getTypefacePtr()->getName(), "Space Grotesk");
    delete box;
}

TEST (LookAndFeel, TooltipBounds)
{
    const juce::Rectangle<int> parent (0, 0, 1100, 720);
    const juce::String shortText ("Water");
    const float shortWidth = body (12.5f, false).getStringWidthFloat (shortText);

    const auto leftHalf = tooltipBounds (shortText, { 100, 100 }, parent);
    EXPECT_EQ (leftHalf, juce::Rectangle<int> (118, 118, (int) shortWidth + 24, 29));
    const auto rightHalf = tooltipBounds (shortText, { 900, 100 }, parent);
    EXPECT_EQ (rightHalf.getRight(), 900 - 12);

    juce::String longText;
    while (body (12.5f, false).getStringWidthFloat (longText) < 650.0f)
        longText << "drag, scroll or type a value ";
    const auto wide = tooltipBounds (longText, { 100, 100 }, parent);
    EXPECT_EQ (wide.getWidth(), 320);
    EXPECT_EQ (wide.getHeight(), 17 * (int) std::ceil (body (12.5f, false).getStringWidthFloat (longText) / 296.0f) + 12);

    const auto pushedIn = tooltipBounds (shortText, { 100, 710 }, parent);
    EXPECT_EQ (pushedIn.getBottom(), 720) << "kept inside the parent area";
}

namespace
{
juce::Image randomPixels (juce::Image::PixelFormat format, int width, int height, int seed)
{
    juce::Image image (format, width, height, false, juce::SoftwareImageType());
    juce::Random random (seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    return image;
}
} // namespace

// The window's renderer copies an opaque picture itself where JUCE would blit it at whole
// pixels, and leaves the rest to JUCE: either way the window's pixels are JUCE's own.
TEST (ScreenContext, LaysAnOpaquePictureAsJuceDoes)
{
    const juce::RectangleList<int> wholeWindow { juce::Rectangle<int> (0, 0, 64, 48) };
    juce::RectangleList<int> repaintAreas;
    for (auto r : { juce::Rectangle<int> (2, 3, 20, 9), juce::Rectangle<int> (30, 0, 7, 48), juce::Rectangle<int> (0, 30, 64, 5) })
        repaintAreas.addWithoutMerging (r);
    const struct
    {
        const char* name;
        float scale;
        juce::Point<float> at; // in the window's pixels
        const juce::RectangleList<int>& clip;
        juce::Graphics::ResamplingQuality quality;
        float opacity;
        bool clippedToAPath;
        juce::Image::PixelFormat format;
        bool copies;
    } cases[] = {
        { "whole pixels", 1.0f, { 5, 7 }, wholeWindow, juce::Graphics::lowResamplingQuality, 1.0f, false, juce::Image::RGB, true },
        { "the areas of a repaint", 1.0f, { 5, 7 }, repaintAreas, juce::Graphics::lowResamplingQuality, 1.0f, false, juce::Image::RGB, true },
        { "partly off the window", 1.0f, { -6, 30 }, repaintAreas, juce::Graphics::lowResamplingQuality, 1.0f, false, juce::Image::RGB, true },
        { "at 200 %", 2.0f, { 11, 9 }, repaintAreas, juce::Graphics::lowResamplingQuality, 1.0f, false, juce::Image::RGB, true },
        { "at 125 %", 1.25f, { 11, 9 }, repaintAreas, juce::Graphics::lowResamplingQuality, 1.0f, false, juce::Image::RGB, true },
        { "between pixels, taken to the nearest", 1.0f, { 5.4f, 7.6f }, repaintAreas, juce::Graphics::lowResamplingQuality, 1.0f, false, juce::Image::RGB, true },
        { "between pixels, resampled", 1.0f, { 5.5f, 7.0f }, repaintAreas, juce::Graphics::highResamplingQuality, 1.0f, false, juce::Image::RGB, false },
        { "half opaque", 1.0f, { 5, 7 }, repaintAreas, juce::Graphics::lowResamplingQuality, 0.5f, false, juce::Image::RGB, false },
        { "clipped to a path", 1.0f, { 5, 7 }, repaintAreas, juce::Graphics::lowResamplingQuality, 1.0f, true, juce::Image::RGB, false },
        { "a picture with alpha", 1.0f, { 5, 7 }, repaintAreas, juce::Graphics::lowResamplingQuality, 1.0f, false, juce::Image::ARGB, false },
    };
    const juce::Point<int> origin { -3, -2 }; // where the repaint's area starts in the window
    for (const auto& c : cases)
    {
        auto picture = randomPixels (c.format, 37, 23, 1);
        if (c.format == juce::Image::ARGB)
            picture.multiplyAllAlphas (0.5f);
        const auto pictureAt = juce::AffineTransform::translation (c.at).scaled (1.0f / c.scale);
        const auto setUp = [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (c.scale));
            if (c.clippedToAPath)
            {
                juce::Path p;
                p.addEllipse (juce::Rectangle<float> (0, 0, 64, 48) / c.scale);
                g.reduceClipRegion (p);
            }
            g.setOpacity (c.opacity);
            g.setImageResamplingQuality (c.quality);
        };

        const auto window = randomPixels (juce::Image::ARGB, 64, 48, 2);
        auto byJuce = window.createCopy(), byScreen = window.createCopy(), byCopyAlone = window.createCopy();
        {
            juce::LowLevelGraphicsSoftwareRenderer context (byJuce, origin, c.clip);
            juce::Graphics g (context);
            setUp (g);
            g.drawImageTransformed (picture, pictureAt);
        }
        {
            ScreenContext context (byScreen, origin, c.clip);
            juce::Graphics g (context);
            setUp (g);
            g.drawImageTransformed (picture, pictureAt);
        }
        EXPECT_TRUE (plenth::test::samePixels (byScreen, byJuce)) << c.name;

        ScreenContext context (byCopyAlone, origin, c.clip);
        juce::Graphics g (context);
        setUp (g);
        EXPECT_EQ (context.copiedOpaque (picture, pictureAt), c.copies) << c.name;
        EXPECT_TRUE (plenth::test::samePixels (byCopyAlone, c.copies ? byJuce : window)) << c.name << ": what the copy alone drew";
    }
}

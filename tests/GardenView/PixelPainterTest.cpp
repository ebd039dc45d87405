// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The garden's pixel painter against what its shapes must cover: area, width, overlap, scale.
#include "GardenView/PixelPainter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plenth;

namespace
{
/** A black image painted white by draw (PixelPainter&), and how much of it turned white. */
struct Canvas
{
    Canvas (int w, int h, float scale = 1.0f)
        : image (juce::Image::RGB, w, h, true, juce::SoftwareImageType())
        , pixelScale (scale)
    {
    }

    template <typename Draw>
    void paint (Draw&& draw)
    {
        painter.begin (image, pixelScale);
        draw (painter);
        painter.end();
    }

    /** The white in a pixel, 0..1. */
    float at (int x, int y) const { return (float) image.getPixelAt (x, y).getRed() / 255.0f; }

    /** The white summed over the image, in pixels. */
    double covered() const
    {
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += at (x, y);
        return sum;
    }

    juce::Image image;
    float pixelScale;
    PixelPainter painter;
};

const juce::Colour white = juce::Colours::white;
} // namespace

TEST (PixelPainter, ShapesCoverTheirArea)
{
    const struct
    {
        const char* what;
        std::function<void (PixelPainter&)> draw;
        double area;
    } cases[] = {
        { "a circle", [] (PixelPainter& p)
          { p.fillEllipse ({ 10.3f, 12.6f, 20.0f, 20.0f }, white); },
          juce::MathConstants<double>::pi * 100.0 },
        { "a flat ellipse", [] (PixelPainter& p)
          { p.fillEllipse ({ 4.0f, 20.0f, 50.0f, 8.0f }, white); },
          juce::MathConstants<double>::pi * 25.0 * 4.0 },
        { "a slanted line", [] (PixelPainter& p)
          {
              p.startGroup (white);
              p.addLine ({ 10.0f, 5.0f }, { 30.0f, 45.0f }, 2.0f, false);
              p.finishGroup();
          },
          2.0 * std::hypot (20.0, 40.0) },
        { "a curve down the image", [] (PixelPainter& p)
          {
              p.startGroup (white);
              p.addQuadratic ({ 20.0f, 55.0f }, { 20.0f, 30.0f }, { 28.0f, 5.0f }, 2.5f);
              p.finishGroup();
          },
          2.5 * 50.4 },
        { "under a line to a base", [] (PixelPainter& p)
          { p.fillDownTo ({ { 5.0f, 40.0f }, { 25.0f, 20.0f }, { 45.0f, 40.0f } }, 50.5f, white); },
          40.0 * 10.5 + 400.0 },
    };
    for (const auto& c : cases)
    {
        Canvas canvas (64, 64);
        canvas.paint (c.draw);
        EXPECT_NEAR (canvas.covered(), c.area, 0.02 * c.area + 1.0) << c.what;
    }
}

TEST (PixelPainter, AStrokeIsAsWideAsAskedAndItsEdgesShareThePixels)
{
    Canvas canvas (40, 40);
    canvas.paint ([] (PixelPainter& p)
                  {
                      p.startGroup (white);
                      p.addQuadratic ({ 20.25f, 38.0f }, { 20.25f, 20.0f }, { 20.25f, 2.0f }, 2.0f);
                      p.finishGroup(); });
    EXPECT_NEAR (canvas.at (19, 20), 0.75f, 0.01f);
    EXPECT_NEAR (canvas.at (20, 20), 1.0f, 0.01f);
    EXPECT_NEAR (canvas.at (21, 20), 0.25f, 0.01f);
    EXPECT_EQ (canvas.at (18, 20), 0.0f);
}

TEST (PixelPainter, AUnionLaysATranslucentColourOnceWhereItsShapesOverlap)
{
    const auto draw = [] (bool asUnion)
    {
        Canvas canvas (60, 30);
        canvas.paint ([asUnion] (PixelPainter& p)
                      {
                          const auto half = white.withAlpha (0.5f);
                          asUnion ? p.startUnion (half) : p.startGroup (half);
                          p.addEllipse ({ 5.0f, 5.0f, 30.0f, 20.0f });
                          p.addEllipse ({ 25.0f, 5.0f, 30.0f, 20.0f });
                          p.finishGroup(); });
        return canvas;
    };
    const auto once = draw (true), twice = draw (false);
    EXPECT_NEAR (once.at (30, 15), 0.5f, 0.01f) << "the overlap, laid once";
    EXPECT_NEAR (once.at (10, 15), 0.5f, 0.01f);
    EXPECT_NEAR (twice.at (30, 15), 0.75f, 0.01f) << "each shape on its own";
}

TEST (PixelPainter, AScaledPainterDrawsTheSameShapeOnMorePixels)
{
    const auto coverAt = [] (float scale, juce::Rectangle<float> clip)
    {
        Canvas canvas (juce::roundToInt (64 * scale), juce::roundToInt (64 * scale), scale);
        canvas.paint ([clip] (PixelPainter& p)
                      {
                          p.setClip (clip);
                          p.fillEllipse ({ 12.0f, 12.0f, 40.0f, 40.0f }, white); });
        return canvas.covered() / (double) (scale * scale);
    };
    const juce::Rectangle<float> all (0.0f, 0.0f, 64.0f, 64.0f), leftHalf (0.0f, 0.0f, 32.0f, 64.0f);
    for (float scale : { 0.75f, 1.0f, 1.25f, 2.0f })
    {
        EXPECT_NEAR (coverAt (scale, all), juce::MathConstants<double>::pi * 400.0, 12.0) << scale;
        EXPECT_NEAR (coverAt (scale, leftHalf), juce::MathConstants<double>::pi * 200.0, 12.0) << "clipped, " << scale;
    }
}

TEST (PixelPainter, ALineLessThanARowAboveItsBaseStillFills)
{
    // the line in one row and the base in the next: no row is covered whole
    Canvas canvas (40, 20);
    canvas.paint ([] (PixelPainter& p)
                  { p.fillDownTo ({ { 2.0f, 9.3f }, { 38.0f, 9.6f } }, 10.8f, white); });
    EXPECT_NEAR (canvas.covered(), 36.0 * (10.8 - 9.45), 1.0);
}

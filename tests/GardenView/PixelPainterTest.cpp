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

namespace
{
/** How a picture painted by the painter differs from the same shapes handed to JUCE's renderer:
    per pixel, as a share of full white, and over the whole (the white summed, in pixels). */
struct Comparison
{
    double worstPixel = 0.0, meanPixel = 0.0, ours = 0.0, juces = 0.0;
    int pixelsTouched = 0;
};

Comparison compareWithJuce (const std::function<void (PixelPainter&)>& draw, float scale)
{
    Canvas ours (160, 120, scale), juces (160, 120, scale);
    juces.painter.drawWithJuce (true);
    ours.paint (draw);
    juces.paint (draw);

    Comparison c;
    double sum = 0.0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            for (const auto channel : { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue })
            {
                const double a = (ours.image.getPixelAt (x, y).*channel)() / 255.0, b = (juces.image.getPixelAt (x, y).*channel)() / 255.0;
                c.ours += a / 3.0;
                c.juces += b / 3.0;
                if (a == 0.0 && b == 0.0)
                    continue;
                c.worstPixel = std::max (c.worstPixel, std::abs (a - b));
                sum += std::abs (a - b);
                ++c.pixelsTouched;
            }
    c.meanPixel = c.pixelsTouched > 0 ? sum / c.pixelsTouched : 0.0;
    return c;
}
} // namespace

TEST (PixelPainter, PaintsWhatJucesRendererPaints)
{
    // Every rasteriser and both ways of laying colour (shape by shape, and a union laid once),
    // opaque and translucent, clipped, at the window's sizes. JUCE fills each shape's path with
    // its exact area; the painter measures most shapes by the pixel centre's distance to the
    // edge, which is the area along a straight edge and differs where the edge bends within a
    // pixel or crosses it at a slant: a pixel differs by at most a quarter of full white, the
    // pixels a shape touches by under 4 % on average, and the white summed by under 1 %. Two
    // kinds differ more, by design: a stroke walked down the rows ends cut across the row,
    // where JUCE cuts it across the stroke, so the corners of its end rows differ; and a shape
    // only a few pixels across (a petal) covers up to 10 % more by distance than by area.
    const juce::Colour halfWhite = white.withAlpha (0.5f);
    constexpr double pixel = 0.26, walkedEnds = 0.9, whole = 0.01, fewPixels = 0.1;
    const struct
    {
        const char* what;
        std::function<void (PixelPainter&)> draw;
        double worstPixel = pixel, summed = whole;
    } cases[] = {
        { "a filled circle", [] (PixelPainter& p)
          { p.fillEllipse ({ 20.0f, 15.0f, 60.0f, 60.0f }, white); } },
        { "a filled ellipse", [] (PixelPainter& p)
          { p.fillEllipse ({ 10.0f, 20.0f, 90.0f, 30.5f }, white); } },
        { "a small ellipse (a petal)", [] (PixelPainter& p)
          { p.fillEllipse ({ 30.3f, 40.7f, 5.5f, 3.2f }, white); },
          pixel, fewPixels },
        { "an ellipse's outline", [] (PixelPainter& p)
          { p.startGroup (white); p.addEllipseOutline ({ 20.0f, 20.0f, 80.0f, 50.0f }, 2.5f); p.finishGroup(); } },
        { "a line with round ends", [] (PixelPainter& p)
          { p.startGroup (white); p.addLine ({ 10.0f, 10.0f }, { 120.0f, 70.0f }, 4.0f); p.finishGroup(); } },
        { "a line with square ends", [] (PixelPainter& p)
          { p.startGroup (white); p.addLine ({ 10.0f, 60.0f }, { 130.0f, 40.0f }, 3.0f, false); p.finishGroup(); } },
        { "a curve that turns (a leaf's vein)", [] (PixelPainter& p)
          { p.startGroup (white); p.addQuadratic ({ 10.0f, 90.0f }, { 70.0f, -20.0f }, { 140.0f, 90.0f }, 2.0f); p.finishGroup(); } },
        { "a curve walked down the rows (a stem)", [] (PixelPainter& p)
          { p.startGroup (white); p.addQuadratic ({ 80.0f, 5.0f }, { 60.0f, 60.0f }, { 90.0f, 110.0f }, 3.0f); p.finishGroup(); },
          walkedEnds },
        { "a curve walked up the rows", [] (PixelPainter& p)
          { p.startGroup (white); p.addQuadratic ({ 40.0f, 110.0f }, { 55.0f, 60.0f }, { 45.0f, 10.0f }, 1.2f); p.finishGroup(); },
          walkedEnds },
        { "a hairpin: many pieces within reach of one row", [] (PixelPainter& p)
          { p.startGroup (white); p.addQuadratic ({ 30.0f, 110.0f }, { 75.0f, -90.0f }, { 120.0f, 110.0f }, 9.0f); p.finishGroup(); } },
        { "the fill under a line", [] (PixelPainter& p)
          { p.fillDownTo ({ { 5.0f, 60.0f }, { 50.0f, 30.5f }, { 90.0f, 75.2f }, { 150.0f, 40.0f } }, 110.0f, white); } },
        { "translucent shapes, each laid", [=] (PixelPainter& p)
          { p.startGroup (halfWhite); p.addEllipse ({ 20.0f, 20.0f, 60.0f, 60.0f }); p.addEllipse ({ 50.0f, 30.0f, 60.0f, 60.0f }); p.addLine ({ 10.0f, 100.0f }, { 150.0f, 100.0f }, 6.0f); p.finishGroup(); } },
        { "translucent shapes laid once as a union", [=] (PixelPainter& p)
          { p.startUnion (halfWhite); p.addEllipse ({ 20.0f, 20.0f, 60.0f, 60.0f }); p.addEllipse ({ 50.0f, 30.0f, 60.0f, 60.0f }); p.addQuadratic ({ 10.0f, 100.0f }, { 80.0f, 60.0f }, { 150.0f, 100.0f }, 5.0f); p.finishGroup(); } },
        { "an opaque union", [] (PixelPainter& p)
          { p.startUnion (white); p.addEllipse ({ 20.0f, 20.0f, 60.0f, 60.0f }); p.addLine ({ 30.0f, 90.0f }, { 140.0f, 20.0f }, 3.0f); p.finishGroup(); } },
        { "clipped shapes", [=] (PixelPainter& p)
          { p.setClip ({ 30.0f, 25.0f, 70.0f, 50.0f }); p.fillEllipse ({ 10.0f, 10.0f, 100.0f, 80.0f }, white); p.startGroup (white); p.addQuadratic ({ 20.0f, 110.0f }, { 60.0f, 0.0f }, { 150.0f, 60.0f }, 4.0f); p.finishGroup(); p.fillDownTo ({ { 0.0f, 70.0f }, { 160.0f, 40.0f } }, 120.0f, halfWhite); } },
    };

    std::cout << "[ COMPARED ] shape, scale: worst pixel, mean pixel, white summed (painter / JUCE)" << std::endl;
    for (const auto& c : cases)
        for (const float scale : { 0.75f, 1.0f, 1.25f, 2.0f })
        {
            const auto result = compareWithJuce (c.draw, scale);
            std::cout << "[ COMPARED ] " << c.what << ", " << scale << ": " << juce::String (result.worstPixel, 3) << ", "
                      << juce::String (result.meanPixel, 3) << ", " << juce::String (result.ours / result.juces, 4) << std::endl;
            EXPECT_GT (result.juces, 1.0) << c.what << " at " << scale << ": JUCE drew it";
            EXPECT_LE (result.worstPixel, c.worstPixel) << c.what << " at " << scale;
            EXPECT_LE (result.meanPixel, 0.05) << c.what << " at " << scale;
            EXPECT_NEAR (result.ours / result.juces, 1.0, c.summed) << c.what << " at " << scale;
        }
}

TEST (PixelPainter, ACurveFarLongerThanTheGardensIsCutCoarselyAndStillDrawn)
{
    // bent a million pixels off the image: cutting it to 0.6 pixels would take millions of
    // pieces; the painter stops at its bound, and the curve still runs from a to b
    Canvas canvas (160, 120);
    canvas.paint ([] (PixelPainter& p)
                  { p.startGroup (white); p.addQuadratic ({ 10.0f, 10.0f }, { 1.0e6f, 60.0f }, { 10.0f, 110.0f }, 6.0f); p.finishGroup(); });
    EXPECT_GT (canvas.at (10, 10), 0.5f);
    EXPECT_GT (canvas.at (10, 109), 0.5f);
    EXPECT_GT (canvas.covered(), 100.0);
}

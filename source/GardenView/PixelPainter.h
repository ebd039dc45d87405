// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace plenth
{

/** Thin anti-aliased shapes drawn straight into an RGB image's pixels: stems, roots, leaves,
    petals, drops. The software renderer builds, sorts and sanitises an edge table for every
    path it fills; the garden draws about a thousand small shapes a frame, and each of them
    here costs only the pixels it covers.

    Shapes are drawn in groups of one colour. A group's shapes go straight onto the pixels,
    one after another; a union's are gathered first (as coverage per pixel, the larger kept)
    and laid down at once, as one path holding all of them would be, so where two translucent
    shapes overlap the colour is laid once. Coordinates are the garden's own; the painter maps
    them onto the image with a scale, so the shapes stay sharp at any window size.

    How much of a pixel a shape covers: for ellipses, outlines and strokes that turn, one minus
    the distance from the pixel's centre to the shape's edge (clamped to 0..1); for strokes that
    run steadily down the image, walked row by row, and for the fill under a line, the share of
    the pixel's area inside. The picture matches JUCE's renderer, which the painter can also
    hand every shape to (drawWithJuce), within the tolerance its tests give. */
class PixelPainter
{
public:
    /** Paints on image (RGB) from now on, a garden point p landing on pixel p * scale. */
    void begin (juce::Image& image, float scale);
    /** Lets go of the image; a group left open is dropped. */
    void end();

    /** From the next begin(), every shape goes to JUCE's renderer as a path instead, in the
        same order, colours and clip: the same picture drawn the way the painter replaced,
        to compare the two and what each costs. */
    void drawWithJuce (bool shouldUseJuce) { useJuce = shouldUseJuce; }

    /** A curve is cut into straight pieces until each lies within 0.6 pixels of it; the cutting
        stops once it holds this many points: far more than the garden's longest curve needs at
        200 %, and a bound on the work for a curve that would need more (a debug build stops
        there), which is then drawn with coarser pieces. */
    static constexpr size_t maxCurvePoints = 256;

    /** Paints nothing outside area (pixels of the image) until the next begin(). */
    void limitTo (juce::Rectangle<int> area);
    /** Only pixels inside area (in garden coordinates) are painted; until the next call. */
    void setClip (juce::Rectangle<float> area);
    void clearClip();

    /** The shapes added from now until finishGroup() are painted in colour, each on its own. */
    void startGroup (juce::Colour colour);
    /** The shapes added from now until finishGroup() are painted in colour, as one. */
    void startUnion (juce::Colour colour);
    void finishGroup();

    /** Adds an ellipse filling area. */
    void addEllipse (juce::Rectangle<float> area);
    /** Adds an ellipse's outline of the given width, centred on its edge. */
    void addEllipseOutline (juce::Rectangle<float> area, float width);
    /** Adds a straight stroke from a to b, with round or square-cut ends. */
    void addLine (juce::Point<float> a, juce::Point<float> b, float width, bool roundEnds = true);
    /** Adds a stroke along the quadratic curve from a to b bent towards control. A curve that
        runs steadily up or down the image (a stem, a root) is cut across at its ends; any
        other has round ends. */
    void addQuadratic (juce::Point<float> a, juce::Point<float> control, juce::Point<float> b, float width);

    /** Fills the area between line (its points from left to right, in garden coordinates)
        and the level base below it, in colour; the open group is left alone. */
    void fillDownTo (const std::vector<juce::Point<float>>& line, float base, juce::Colour colour);

    /** Lays picture (ARGB, premultiplied) with its top left at pixel at, as it is; covered
        gives, for each of its rows, the columns outside which it is clear. */
    void layPicture (const juce::Image& picture, juce::Point<int> at, const std::vector<juce::Range<int>>& covered);

    /** A single shape in its own colour. */
    void fillEllipse (juce::Rectangle<float> area, juce::Colour colour);

private:
    /** One straight piece of a stroke, in pixels, with what every row asks of it. */
    struct Piece
    {
        juce::Point<float> a, d; // from a to a + d
        float length, inverseLength2;
        float top, bottom, left, right; // the box within reach of it
        bool steep;
        float xPerY;        // the line's x per row
        float spanPerWidth; // a row's span across the stroke per unit of its width
        float halfSpan;     // ... reaching as far as any coverage
    };
    struct Span
    {
        int y, x0, x1;
    };

    void setPixelClip (juce::Rectangle<int> area);
    /** Appends the curve from a (already in points) to b, cut into straight pieces. */
    void flatten (juce::Point<float> a, juce::Point<float> control, juce::Point<float> b);
    /** Rasterises a stroke of halfWidth pixels along the polyline through points (pixels). */
    void strokePolyline (const std::vector<juce::Point<float>>& points, float halfWidth, bool roundEnds);
    /** Row y of a stroke that runs down the image, across piece at height yc; share: how
        much of the row the stroke reaches. */
    void walkRow (int y, float yc, const Piece& piece, float halfWidth, float share);
    /** Rows y0 to y1 of an opaque, direct stroke running down the image, wholly inside it, across
        piece. */
    void walkRows (int y0, int y1, const Piece& piece, float halfWidth);
    /** One row of any stroke: the distance to the nearest of its pieces. */
    void strokeRow (int y, float reach, bool roundEnds);
    /** Lays the group's colour over count pixels from pixel on at opacity a / 256. */
    void layRun (std::uint8_t* pixel, int count, int a);
    /** Lays the rows fillDownTo's columns x0 to x1 cover whole, down to bottom. */
    void layWholeColumns (int x0, int x1, int bottom);
    /** Covers row y from x0 to x1 whole. */
    void cover (int y, int x0, int x1);
    /** Hands one row's coverage, coverage[x - x0] for x0 <= x < x1, to the open group. */
    void take (int y, int x0, int x1);
    juce::Point<float> toPixels (juce::Point<float> p) const { return p * scale; }
    /** JUCE's renderer fills path (in pixels) in the group's colour within the clip: at once,
        or for a union with the group's other shapes at finishGroup(). */
    void fillWithJuce (const juce::Path& path);
    /** JUCE's renderer fills path now, in colour, within the clip. */
    void fillWithJuceNow (const juce::Path& path, juce::Colour colour);
    std::uint8_t* maskRow (int y) { return mask.data() + (size_t) y * (size_t) width; }

    std::unique_ptr<juce::Image::BitmapData> pixels;
    float scale = 1.0f;
    int width = 0, height = 0;
    juce::Rectangle<int> limit, clip; // clip lies within limit
    float clipLeft = 0.0f, clipRight = 0.0f;

    juce::PixelRGB colourPixel; // the open group's colour
    float alphaScale = 256.0f;  // ... its opacity, 0..256
    bool opaque = true;
    bool direct = true;                     // its shapes go straight onto the pixels
    std::vector<float> coverage;            // one row of a shape, 0..1 (or beyond)
    std::vector<int> opacities;             // ... as opacities, 0..256
    std::vector<std::uint8_t> mask;         // a translucent group's coverage, per pixel
    std::vector<Span> spans;                // where that group's mask may be set
    std::vector<juce::Point<float>> points; // a curve cut into straight pieces
    std::vector<Piece> pieces;
    std::vector<size_t> byTop;             // the pieces in the order the rows reach them
    std::vector<const Piece*> reached;     // the pieces within reach of the row being stroked
    std::vector<std::uint8_t> colourBytes; // the group's colour, pixel after pixel, as a row of bytes
    int colourBytesWritten = 0;            // ... of which this many hold it

    /** A pixel column under a filled line: the rows it covers whole, and how much. */
    struct Column
    {
        int from, to, opacity;
    };
    std::vector<Column> columns;
    /** Columns from x on, covered whole from row top down, not laid yet. */
    struct OpenColumns
    {
        int x, top;
    };
    std::vector<OpenColumns> openColumns;

    // drawing with JUCE's renderer instead
    bool useJuce = false;
    std::unique_ptr<juce::Graphics> juceGraphics;
    juce::Colour groupColour;
    bool isUnion = false;
    juce::Path unionPath;
};

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelPainter.h"
#include "PixelLaying.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace plenth
{
using pixels::lay, pixels::level;

// Takes hold of the image's pixels until end(), so every drawing call belongs between the two. The
// limit and clip start again at the whole image: limitTo() and setClip() must come after this.
void PixelPainter::begin (juce::Image& image, float pixelScale)
{
    jassert (image.getFormat() == juce::Image::RGB);
    pixels = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::readWrite);
    scale = pixelScale;
    width = image.getWidth();
    height = image.getHeight();
    limit = { width, height };
    clearClip();
    coverage.resize ((size_t) width + 8); // room for a block of four past the last pixel
    opacities.resize ((size_t) width + 8);
    colourBytes.resize (3 * (size_t) width);
    colourBytesWritten = 0;
    // finishGroup() leaves the mask empty behind it, so only a new size clears it
    if (mask.size() != (size_t) width * (size_t) height)
        mask.assign ((size_t) width * (size_t) height, 0);
    // Whether this is null decides how each shape is drawn: the rasterisers test it and either
    // hand over a path or lay the pixels themselves.
    juceGraphics = useJuce ? std::make_unique<juce::Graphics> (image) : nullptr;
}

void PixelPainter::end()
{
    // Spans remain here only if a masked group was never finished. Their mask bytes must be
    // cleared, since begin() keeps the mask as it is for an image of the same size.
    for (const auto& s : spans)
        std::fill (maskRow (s.y) + s.x0, maskRow (s.y) + s.x1, std::uint8_t { 0 });
    spans.clear();
    juceGraphics.reset();
    pixels.reset();
}

void PixelPainter::setClip (juce::Rectangle<float> area)
{
    // The corners are rounded, not the width and height, so two areas that share an edge also
    // share its pixel column or row, with no gap or overlap between them.
    const auto topLeft = toPixels (area.getTopLeft()), bottomRight = toPixels (area.getBottomRight());
    setPixelClip (juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (topLeft.x), juce::roundToInt (topLeft.y), juce::roundToInt (bottomRight.x),
                                                            juce::roundToInt (bottomRight.y))
                      .getIntersection (limit));
}

void PixelPainter::limitTo (juce::Rectangle<int> area)
{
    // Later clips are cut to this limit and clearClip() returns to it, so no clip reaches outside
    // the image.
    limit = area.getIntersection ({ width, height });
    clearClip();
}

void PixelPainter::clearClip() { setPixelClip (limit); }

void PixelPainter::setPixelClip (juce::Rectangle<int> area)
{
    clip = area;
    clipLeft = (float) clip.getX();
    clipRight = (float) clip.getRight();
}

//==============================================================================
void PixelPainter::startGroup (juce::Colour colour)
{
    // Spans left from an earlier group would be laid in this group's colour.
    jassert (spans.empty());
    colourPixel.setARGB (255, colour.getRed(), colour.getGreen(), colour.getBlue());
    // Opacity runs to 256, not 255, because laying divides by a shift of eight bits: an opaque
    // colour gives exactly 256, which replaces the pixel.
    alphaScale = colour.getFloatAlpha() * 256.0f;
    opaque = colour.isOpaque();
    direct = true;
    groupColour = colour;
    isUnion = false;
}

void PixelPainter::startUnion (juce::Colour colour)
{
    startGroup (colour);
    // Translucent shapes that overlap would show darker where they meet, so they gather in the
    // mask first. An opaque colour laid twice over a covered pixel stays the same and can skip the
    // mask. This must follow startGroup(), which sets direct to true.
    direct = opaque;
    isUnion = true;
}

// Expects the coverage of pixel x0 at the start of the buffer. Values may lie outside 0..1, as
// they do away from an edge, and are clamped here.
void PixelPainter::take (int y, int x0, int x1)
{
    // Everything the loops need is held in locals: a byte written to a pixel could be any
    // member as far as the compiler knows.
    const float* c = coverage.data() - x0;
    if (direct)
    {
        // the opacities first, in a loop the compiler runs several pixels at a time, then the
        // pixels they touch
        const int n = x1 - x0;
        int* rowOpacities = opacities.data();
        const float scaleBy = alphaScale;
        for (int i = 0; i < n; ++i)
            rowOpacities[i] = (int) (std::clamp (c[x0 + i], 0.0f, 1.0f) * scaleBy + 0.5f);
        auto* pixel = pixels->getLinePointer (y) + x0 * pixels->pixelStride;
        const int stride = pixels->pixelStride;
        const auto colour = colourPixel;
        for (int i = 0; i < n; ++i, pixel += stride)
            if (rowOpacities[i] > 0)
                lay (pixel, colour, rowOpacities[i]);
        return;
    }

    auto* m = maskRow (y);
    // The larger coverage wins, so an overlap counts once. Negative values are raised to zero
    // first because level() has no lower bound of its own.
    for (int x = x0; x < x1; ++x)
        m[x] = std::max (m[x], level (std::max (c[x], 0.0f)));
    spans.push_back ({ y, x0, x1 });
}

void PixelPainter::finishGroup()
{
    if (juceGraphics != nullptr && isUnion && ! unionPath.isEmpty())
        fillWithJuceNow (unionPath, groupColour);
    unionPath.clear();
    if (spans.empty())
        return;
    // each coverage level's opacity, looked up rather than worked out per pixel
    int opacityOf[256];
    // With an alpha of 51 out of 255, alphaScale is 51.2: level 255 becomes opacity 51 and level
    // 128 becomes 26.
    for (int m = 0; m < 256; ++m)
        opacityOf[m] = (int) ((float) m * alphaScale / 255.0f + 0.5f);
    const int stride = pixels->pixelStride;
    const auto colour = colourPixel;
    for (const auto& s : spans)
    {
        auto* pixel = pixels->getLinePointer (s.y) + s.x0 * stride;
        auto* m = maskRow (s.y);
        for (int x = s.x0; x < s.x1; ++x, pixel += stride)
        {
            if (m[x] == 0)
                continue;
            lay (pixel, colour, opacityOf[m[x]]);
            // Spans may overlap, so clearing the byte keeps a later span from laying the pixel
            // again. It also leaves the mask empty for the next group.
            m[x] = 0;
        }
    }
    spans.clear();
}

void PixelPainter::layPicture (const juce::Image& picture, juce::Point<int> at, const std::vector<juce::Range<int>>& covered)
{
    jassert (picture.getFormat() == juce::Image::ARGB && covered.size() == (size_t) picture.getHeight());
    const auto area = juce::Rectangle<int> (at.x, at.y, picture.getWidth(), picture.getHeight()).getIntersection (clip);
    if (area.isEmpty())
        return;
    if (juceGraphics != nullptr)
    {
        juce::Graphics::ScopedSaveState saved (*juceGraphics);
        juceGraphics->reduceClipRegion (clip);
        juceGraphics->drawImageAt (picture, at.x, at.y);
        return;
    }
    const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
    const int stride = pixels->pixelStride;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // The covered ranges count from the picture's left edge. A range of 3..10 with the picture
        // at 20 becomes 23..30; a clip starting at 25 leaves 25..30, read from the picture's
        // column 5.
        const auto run = (covered[(size_t) (y - at.y)] + at.x).getIntersectionWith (area.getHorizontalRange());
        if (run.isEmpty())
            continue;
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (run.getStart() - at.x, y - at.y));
        auto* to = pixels->getLinePointer (y) + run.getStart() * stride;
        for (int x = run.getStart(); x < run.getEnd(); ++x, ++from, to += stride)
        {
            // a clear pixel between a row's first and last costs one test
            const auto alpha = from->getAlpha();
            if (alpha != 0)
                reinterpret_cast<juce::PixelRGB*> (to)->blend (*from);
        }
    }
}

void PixelPainter::fillEllipse (juce::Rectangle<float> area, juce::Colour colour)
{
    startGroup (colour);
    addEllipse (area);
    finishGroup();
}

void PixelPainter::cover (int y, int x0, int x1)
{
    if (x0 >= x1)
        return;
    if (direct)
    {
        // The run is not clipped here: callers pass columns and a row already within the clip.
        layRun (pixels->getLinePointer (y) + x0 * pixels->pixelStride, x1 - x0, (int) (alphaScale + 0.5f));
        return;
    }
    std::fill (maskRow (y) + x0, maskRow (y) + x1, std::uint8_t { 255 });
    spans.push_back ({ y, x0, x1 });
}

// Needs a from 0 to 256 and at most one image row of pixels, three bytes apart. A byte of 100
// under a colour byte of 200 at a = 64 becomes (100 * 192 + 200 * 64) >> 8 = 125.
void PixelPainter::layRun (std::uint8_t* pixel, int count, int a)
{
    // byte by byte, the colour's bytes repeating with the pixels', so it runs many at a time
    const int keep = 256 - a, n = 3 * count;
    // the row of the colour's bytes is written as far as a run has needed it
    if (std::memcmp (colourBytes.data(), &colourPixel, 3) != 0)
        colourBytesWritten = 0;
    for (; colourBytesWritten < n; colourBytesWritten += 3)
        std::memcpy (colourBytes.data() + colourBytesWritten, &colourPixel, 3);
    const auto* colour = colourBytes.data();
    for (int i = 0; i < n; ++i)
        pixel[i] = (std::uint8_t) ((pixel[i] * keep + colour[i] * a) >> 8);
}

//==============================================================================
void PixelPainter::fillWithJuce (const juce::Path& path)
{
    // A union's shapes wait in one path until finishGroup() fills them together; other shapes are
    // filled at once.
    if (isUnion)
        unionPath.addPath (path);
    else
        fillWithJuceNow (path, groupColour);
}

void PixelPainter::fillWithJuceNow (const juce::Path& path, juce::Colour colour)
{
    // Reducing the clip can only narrow it, so the saved state must come back before a later fill
    // with a wider clip.
    juce::Graphics::ScopedSaveState saved (*juceGraphics);
    juceGraphics->reduceClipRegion (clip);
    juceGraphics->setColour (colour);
    juceGraphics->fillPath (path);
}

} // namespace plenth

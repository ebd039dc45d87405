// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace plenth
{
namespace
{
    /** A coverage of 0..1 (or beyond) as an alpha level. */
    std::uint8_t level (float coverage)
    {
        return coverage >= 1.0f ? std::uint8_t { 255 } : (std::uint8_t) (coverage * 255.0f + 0.5f);
    }

    float length (juce::Point<float> v) { return std::sqrt (v.x * v.x + v.y * v.y); }
} // namespace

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
    // finishGroup() leaves the mask empty behind it, so only a new size clears it
    if (mask.size() != (size_t) width * (size_t) height)
        mask.assign ((size_t) width * (size_t) height, 0);
}

void PixelPainter::end()
{
    for (const auto& s : spans)
        std::fill (maskRow (s.y) + s.x0, maskRow (s.y) + s.x1, std::uint8_t { 0 });
    spans.clear();
    pixels.reset();
}

void PixelPainter::setClip (juce::Rectangle<float> area)
{
    const auto topLeft = toPixels (area.getTopLeft()), bottomRight = toPixels (area.getBottomRight());
    setPixelClip (juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (topLeft.x), juce::roundToInt (topLeft.y), juce::roundToInt (bottomRight.x),
                                                            juce::roundToInt (bottomRight.y))
                      .getIntersection (limit));
}

void PixelPainter::limitTo (juce::Rectangle<int> area)
{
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
    jassert (spans.empty());
    colourPixel.setARGB (255, colour.getRed(), colour.getGreen(), colour.getBlue());
    alphaScale = colour.getFloatAlpha() * 256.0f;
    opaque = colour.isOpaque();
    direct = true;
}

void PixelPainter::startUnion (juce::Colour colour)
{
    startGroup (colour);
    direct = opaque;
}

namespace
{
    /** Lays colour over pixel at opacity a / 256: set where it covers it whole. */
    void lay (juce::PixelRGB& pixel, const juce::PixelRGB& colour, int a)
    {
        if (a >= 256)
        {
            pixel = colour;
            return;
        }
        // the three channels alike, in whatever order the platform keeps them
        static_assert (sizeof (juce::PixelRGB) == 3);
        auto* d = reinterpret_cast<std::uint8_t*> (&pixel);
        const auto* s = reinterpret_cast<const std::uint8_t*> (&colour);
        for (int i = 0; i < 3; ++i)
            d[i] = (std::uint8_t) (d[i] + (((s[i] - d[i]) * a) >> 8));
    }
} // namespace

void PixelPainter::take (int y, int x0, int x1)
{
    // Everything the loops need is held in locals: a byte written to a pixel could be any
    // member as far as the compiler knows.
    const float* c = coverage.data() - x0;
    if (direct)
    {
        // the opacities first, four at a time, then the pixels they touch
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
                lay (*reinterpret_cast<juce::PixelRGB*> (pixel), colour, rowOpacities[i]);
        return;
    }

    auto* m = maskRow (y);
    for (int x = x0; x < x1; ++x)
        m[x] = std::max (m[x], level (std::max (c[x], 0.0f)));
    spans.push_back ({ y, x0, x1 });
}

void PixelPainter::finishGroup()
{
    if (spans.empty())
        return;
    // each coverage level's opacity, looked up rather than worked out per pixel
    int opacityOf[256];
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
            lay (*reinterpret_cast<juce::PixelRGB*> (pixel), colour, opacityOf[m[x]]);
            m[x] = 0;
        }
    }
    spans.clear();
}

void PixelPainter::layPicture (const juce::Image& picture, juce::Point<int> at)
{
    jassert (picture.getFormat() == juce::Image::ARGB);
    const auto area = juce::Rectangle<int> (at.x, at.y, picture.getWidth(), picture.getHeight()).getIntersection (clip);
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
    const int stride = pixels->pixelStride;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (area.getX() - at.x, y - at.y));
        auto* to = pixels->getLinePointer (y) + area.getX() * stride;
        for (int x = area.getX(); x < area.getRight(); ++x, ++from, to += stride)
        {
            // most of a picture's box is clear: those pixels cost one test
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

//==============================================================================
void PixelPainter::addEllipse (juce::Rectangle<float> area)
{
    addEllipseOutline (area, -1.0f);
}

void PixelPainter::addEllipseOutline (juce::Rectangle<float> area, float outlineWidth)
{
    const auto centre = toPixels (area.getCentre());
    const float rx = std::max (0.5f * area.getWidth() * scale, 0.01f), ry = std::max (0.5f * area.getHeight() * scale, 0.01f);
    const bool filled = outlineWidth < 0.0f;
    const float halfWidth = filled ? 0.0f : 0.5f * outlineWidth * scale;
    const float reach = halfWidth + 1.0f;
    // Within the inner ellipse an outline leaves the pixels alone and a filled one covers
    // them whole; only the band between the two is measured.
    const float outerX = rx + reach, outerY = ry + reach, innerX = rx - reach, innerY = ry - reach;
    const int y0 = std::max (clip.getY(), (int) std::floor (centre.y - outerY)), y1 = std::min (clip.getBottom(), (int) std::ceil (centre.y + outerY));
    const float inverseRx = 1.0f / rx, inverseRx2 = inverseRx * inverseRx;
    const bool circle = rx == ry;
    // A small filled shape (a petal, a leaf, a drop) is measured across its whole box: working
    // out each row's span would cost more than the few pixels it saves.
    const bool small = filled && outerX <= 8.0f;
    const int boxX0 = std::max (clip.getX(), (int) std::floor (centre.x - outerX)), boxX1 = std::min (clip.getRight(), (int) std::ceil (centre.x + outerX));
    for (int y = y0; y < y1; ++y)
    {
        const float dy = (float) y + 0.5f - centre.y;
        int x0 = boxX0, x1 = boxX1;
        if (! small)
        {
            const float across = 1.0f - (dy / outerY) * (dy / outerY);
            if (across <= 0.0f)
                continue;
            const float halfSpan = outerX * std::sqrt (across);
            x0 = std::max (clip.getX(), (int) std::floor (centre.x - halfSpan));
            x1 = std::min (clip.getRight(), (int) std::ceil (centre.x + halfSpan));
        }
        if (x0 >= x1)
            continue;
        int insideFrom = x1, insideTo = x1;
        if (! small && innerX > 0.0f && innerY > 0.0f && std::abs (dy) < innerY)
        {
            const float innerHalfSpan = innerX * std::sqrt (1.0f - (dy / innerY) * (dy / innerY));
            insideFrom = std::max (x0, (int) std::ceil (centre.x - innerHalfSpan));
            insideTo = std::max (insideFrom, std::min (x1, (int) std::floor (centre.x + innerHalfSpan)));
        }

        // distance to the edge, from the implicit function over its gradient; written
        // without branches so that it runs four pixels at a time
        const float v = dy / ry, vv = v * v, gy = (v / ry) * (v / ry);
        const auto measure = [&] (int from, int to)
        {
            if (from >= to)
                return;
            // in blocks of four pixels (the buffer has room for the last block's spare ones),
            // so the compiler runs each block as one
            const float first = (float) from + 0.5f - centre.x;
            float* c = coverage.data();
            const int blocks = (to - from + 3) / 4;
            if (circle)
            {
                // a circle's edge is simply its radius from the middle
                for (int b = 0; b < blocks; ++b)
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        const float dx = first + (float) (4 * b + k);
                        const float distance = std::sqrt (dx * dx + dy * dy) - rx;
                        c[4 * b + k] = filled ? 0.5f - distance : halfWidth + 0.5f - std::abs (distance);
                    }
                }
            }
            else
            {
                for (int b = 0; b < blocks; ++b)
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        const float u = (first + (float) (4 * b + k)) * inverseRx;
                        const float f = u * u + vv - 1.0f;
                        const float gradient = std::max (2.0f * std::sqrt (u * u * inverseRx2 + gy), 1.0e-6f);
                        const float distance = f / gradient;
                        c[4 * b + k] = filled ? 0.5f - distance : halfWidth + 0.5f - std::abs (distance);
                    }
                }
            }
            take (y, from, to);
        };
        if (small || (filled && insideTo - insideFrom < 8))
        {
            measure (x0, x1); // a narrow inside is not worth a pass of its own
            continue;
        }
        measure (x0, insideFrom);
        if (filled)
            cover (y, insideFrom, insideTo);
        measure (insideTo, x1);
    }
}

void PixelPainter::cover (int y, int x0, int x1)
{
    if (x0 >= x1)
        return;
    if (direct)
    {
        const int stride = pixels->pixelStride;
        auto* pixel = pixels->getLinePointer (y) + x0 * stride;
        const auto colour = colourPixel;
        const int a = (int) (alphaScale + 0.5f);
        for (int x = x0; x < x1; ++x, pixel += stride)
            lay (*reinterpret_cast<juce::PixelRGB*> (pixel), colour, a);
        return;
    }
    std::fill (maskRow (y) + x0, maskRow (y) + x1, std::uint8_t { 255 });
    spans.push_back ({ y, x0, x1 });
}

void PixelPainter::fillDownTo (const std::vector<juce::Point<float>>& line, float base, juce::Colour colour)
{
    jassert (line.size() >= 2);
    startGroup (colour);
    // Four samples across each pixel column find the line's height there; a pixel is covered
    // by the share of the samples' columns between the line and base. Under the line the
    // columns are covered whole, row after row: those runs are laid a row at a time.
    constexpr int samples = 4;
    const float bottom = base * scale, firstX = line.front().x * scale, lastX = line.back().x * scale;
    const int x0 = std::max (clip.getX(), (int) std::floor (firstX)), x1 = std::min (clip.getRight(), (int) std::ceil (lastX));
    if (x0 >= x1)
        return;
    const int stride = pixels->pixelStride, lineStride = pixels->lineStride;
    const auto paint = colourPixel;
    const float opacity = alphaScale;
    columns.resize ((size_t) (x1 - x0));
    int firstWholeRow = clip.getBottom(), lastWholeRow = clip.getY();
    size_t piece = 0;
    for (int x = x0; x < x1; ++x)
    {
        float tops[samples];
        float highest = bottom, lowest = 0.0f;
        int inside = 0;
        for (int k = 0; k < samples; ++k)
        {
            const float sx = (float) x + ((float) k + 0.5f) / (float) samples;
            if (sx < firstX || sx > lastX)
            {
                tops[k] = bottom; // nothing of this sample's column
                lowest = bottom;
                continue;
            }
            while (piece + 2 < line.size() && sx > line[piece + 1].x * scale)
                ++piece;
            const auto a = toPixels (line[piece]), b = toPixels (line[piece + 1]);
            const float t = b.x > a.x ? (sx - a.x) / (b.x - a.x) : 0.0f;
            tops[k] = std::min (a.y + (b.y - a.y) * t, bottom);
            highest = std::min (highest, tops[k]);
            lowest = std::max (lowest, tops[k]);
            inside += tops[k] < bottom ? 1 : 0;
        }

        // the rows the line crosses and the part-row at the base, pixel by pixel
        const int y0 = std::max (clip.getY(), (int) std::floor (highest)), y1 = std::min (clip.getBottom(), (int) std::ceil (bottom));
        auto& column = columns[(size_t) (x - x0)];
        column.from = std::clamp ((int) std::ceil (lowest), y0, y1);
        column.to = std::clamp ((int) std::floor (bottom), column.from, y1);
        column.opacity = (int) ((float) inside / (float) samples * opacity + 0.5f);
        const auto coverAt = [&] (int y)
        {
            float covered = 0.0f;
            for (int k = 0; k < samples; ++k)
                covered += std::max (0.0f, std::min ((float) y + 1.0f, bottom) - std::max ((float) y, tops[k]));
            return (int) (covered / (float) samples * opacity + 0.5f);
        };
        auto* pixel = pixels->getLinePointer (y0) + x * stride;
        for (int y = y0; y < y1; ++y, pixel += lineStride)
        {
            if (y == column.from && column.to > column.from)
            {
                y = column.to - 1; // the whole rows come later
                pixel += (column.to - column.from - 1) * lineStride;
                continue;
            }
            const int a = coverAt (y);
            if (a > 0)
                lay (*reinterpret_cast<juce::PixelRGB*> (pixel), paint, a);
        }
        if (column.to > column.from)
        {
            firstWholeRow = std::min (firstWholeRow, column.from);
            lastWholeRow = std::max (lastWholeRow, column.to);
        }
    }

    for (int y = firstWholeRow; y < lastWholeRow; ++y)
    {
        auto* row = pixels->getLinePointer (y);
        for (int x = x0; x < x1;)
        {
            const auto& column = columns[(size_t) (x - x0)];
            if (y < column.from || y >= column.to)
            {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < x1 && columns[(size_t) (end - x0)].opacity == column.opacity && y >= columns[(size_t) (end - x0)].from
                   && y < columns[(size_t) (end - x0)].to)
                ++end;
            layRun (row + x * stride, end - x, column.opacity);
            x = end;
        }
    }
}

void PixelPainter::layRun (std::uint8_t* pixel, int count, int a)
{
    // byte by byte, the colour's bytes repeating with the pixels', so it runs many at a time
    if (std::memcmp (colourBytes.data(), &colourPixel, 3) != 0)
        for (size_t i = 0; i < colourBytes.size(); i += 3)
            std::memcpy (colourBytes.data() + i, &colourPixel, 3);
    const auto* colour = colourBytes.data();
    const int keep = 256 - a, n = 3 * count;
    for (int i = 0; i < n; ++i)
        pixel[i] = (std::uint8_t) ((pixel[i] * keep + colour[i] * a) >> 8);
}

void PixelPainter::addLine (juce::Point<float> a, juce::Point<float> b, float strokeWidth, bool roundEnds)
{
    points.assign ({ toPixels (a), toPixels (b) });
    strokePolyline (points, 0.5f * strokeWidth * scale, roundEnds);
}

void PixelPainter::addQuadratic (juce::Point<float> a, juce::Point<float> control, juce::Point<float> b, float strokeWidth)
{
    points.clear();
    points.push_back (toPixels (a));
    flatten (toPixels (a), toPixels (control), toPixels (b));
    strokePolyline (points, 0.5f * strokeWidth * scale, true);
}

void PixelPainter::flatten (juce::Point<float> a, juce::Point<float> control, juce::Point<float> b)
{
    // Halved until the curve's middle lies within 0.6 pixels of its control point, as the
    // software renderer cuts a curve it strokes: the same straight pieces, the same picture.
    constexpr float tolerance = 0.6f;
    const auto m1 = (a + control) * 0.5f, m2 = (control + b) * 0.5f, middle = (m1 + m2) * 0.5f;
    const auto error = middle - control;
    const bool canBeHalved = (middle.x != m1.x && middle.x != m2.x) || (middle.y != m1.y && middle.y != m2.y);
    if (error.x * error.x + error.y * error.y > tolerance * tolerance && canBeHalved && points.size() < 256)
    {
        flatten (a, m1, middle);
        flatten (middle, m2, b);
        return;
    }
    points.push_back (middle);
    points.push_back (b);
}

void PixelPainter::strokePolyline (const std::vector<juce::Point<float>>& line, float halfWidth, bool roundEnds)
{
    jassert (line.size() >= 2 && (roundEnds || line.size() == 2));
    const float reach = halfWidth + 0.5f; // coverage falls to 0 there

    // Stems and roots run down (or up) the garden without turning back: such a stroke is
    // drawn row by row across its one piece in the row, and only its two ends by distance.
    bool down = true, up = true, steep = true;
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        const auto d = line[i + 1] - line[i];
        down = down && d.y > 0.0f;
        up = up && d.y < 0.0f;
        steep = steep && std::abs (d.y) >= std::abs (d.x);
    }
    pieces.clear();
    const bool walk = steep && (down || up);
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        // a walked stroke's pieces go down, in order
        auto a = line[i], b = line[i + 1];
        if (walk && up)
            std::tie (a, b) = std::make_pair (line[line.size() - 1 - i], line[line.size() - 2 - i]);
        Piece piece;
        piece.a = a;
        piece.d = b - a;
        piece.length = length (piece.d);
        piece.inverseLength2 = piece.length > 1.0e-6f ? 1.0f / (piece.length * piece.length) : 0.0f;
        piece.top = std::min (a.y, b.y) - reach;
        piece.bottom = std::max (a.y, b.y) + reach;
        piece.left = std::min (a.x, b.x) - reach;
        piece.right = std::max (a.x, b.x) + reach;
        // where the band around the piece's line meets a row: a short span, if the piece is steep
        piece.steep = std::abs (piece.d.y) > 1.0e-3f * piece.length;
        piece.xPerY = piece.steep ? piece.d.x / piece.d.y : 0.0f;
        piece.spanPerWidth = piece.steep ? piece.length / std::abs (piece.d.y) : 0.0f;
        piece.halfSpan = reach * piece.spanPerWidth;
        pieces.push_back (piece);
    }

    if (walk)
    {
        // Row by row from its top to its bottom, each row across the piece at its middle; the
        // end rows count only the share of them the stroke reaches, so its ends are cut across.
        const float first = pieces.front().a.y, last = pieces.back().a.y + pieces.back().d.y;
        const int y0 = std::max (clip.getY(), (int) std::floor (first)), y1 = std::min (clip.getBottom(), (int) std::ceil (last));
        size_t current = 0;
        for (int y = y0; y < y1;)
        {
            const float share = std::min ((float) y + 1.0f, last) - std::max ((float) y, first);
            const float yc = std::clamp ((float) y + 0.5f, first, last);
            while (current + 1 < pieces.size() && yc > pieces[current].a.y + pieces[current].d.y)
                ++current;
            const auto& piece = pieces[current];
            // the rows wholly inside the stroke whose middles lie on this piece
            const int runEnd = std::min ({ y1, (int) std::floor (last), (int) std::floor (piece.a.y + piece.d.y - 0.5f) + 1 });
            if (direct && opaque && share >= 1.0f && runEnd > y)
            {
                walkRows (y, runEnd, piece, halfWidth);
                y = runEnd;
                continue;
            }
            if (share > 0.0f)
                walkRow (y, yc, piece, halfWidth, share);
            ++y;
        }
        return;
    }

    float top = pieces.front().top, bottom = pieces.front().bottom;
    for (const auto& piece : pieces)
    {
        top = std::min (top, piece.top);
        bottom = std::max (bottom, piece.bottom);
    }
    const int y0 = std::max (clip.getY(), (int) std::floor (top)), y1 = std::min (clip.getBottom(), (int) std::ceil (bottom));
    for (int y = y0; y < y1; ++y)
        strokeRow (y, reach, roundEnds);
}

void PixelPainter::walkRow (int y, float yc, const Piece& piece, float halfWidth, float share)
{
    // The row crosses the stroke in a span as wide as the stroke over the line's cosine; each
    // pixel is covered by the share of it inside the span.
    const float centre = piece.a.x + (yc - piece.a.y) * piece.xPerY;
    const float halfSpan = halfWidth * piece.spanPerWidth;
    const float left = std::max (centre - halfSpan, clipLeft), right = std::min (centre + halfSpan, clipRight);
    if (left >= right)
        return;
    const int x0 = (int) left, x1 = std::min ((int) right, clip.getRight() - 1); // left >= 0
    const float firstCover = (x0 == x1 ? right - left : (float) (x0 + 1) - left) * share, lastCover = (right - (float) x1) * share;
    if (! direct)
    {
        auto* m = maskRow (y);
        m[x0] = std::max (m[x0], level (firstCover));
        const auto middle = level (share);
        for (int x = x0 + 1; x < x1; ++x)
            m[x] = std::max (m[x], middle);
        if (x1 > x0)
            m[x1] = std::max (m[x1], level (lastCover));
        spans.push_back ({ y, x0, x1 + 1 });
        return;
    }

    // a stroke's few pixels go straight down: its two edges mixed, its middle covered
    const int stride = pixels->pixelStride;
    auto* pixel = pixels->getLinePointer (y) + x0 * stride;
    const auto colour = colourPixel;
    const float opacity = alphaScale;
    lay (*reinterpret_cast<juce::PixelRGB*> (pixel), colour, (int) (firstCover * opacity + 0.5f));
    if (x1 == x0)
        return;
    pixel += stride;
    const int middle = (int) (share * opacity + 0.5f);
    for (int x = x0 + 1; x < x1; ++x, pixel += stride)
        lay (*reinterpret_cast<juce::PixelRGB*> (pixel), colour, middle);
    lay (*reinterpret_cast<juce::PixelRGB*> (pixel), colour, (int) (lastCover * opacity + 0.5f));
}

void PixelPainter::walkRows (int y0, int y1, const Piece& piece, float halfWidth)
{
    // walkRow's opaque path for a run of whole rows, kept in registers from row to row
    const float halfSpan = halfWidth * piece.spanPerWidth, step = piece.xPerY;
    float centre = piece.a.x + ((float) y0 + 0.5f - piece.a.y) * step;
    const int stride = pixels->pixelStride, lastColumn = clip.getRight() - 1;
    const float clipFrom = clipLeft, clipTo = clipRight;
    const auto colour = colourPixel;
    auto* row = pixels->getLinePointer (y0);
    const auto lineStride = pixels->lineStride;
    for (int y = y0; y < y1; ++y, centre += step, row += lineStride)
    {
        const float left = std::max (centre - halfSpan, clipFrom), right = std::min (centre + halfSpan, clipTo);
        if (left >= right)
            continue;
        const int x0 = (int) left, x1 = std::min ((int) right, lastColumn);
        auto* pixel = row + x0 * stride;
        if (x0 == x1)
        {
            lay (*reinterpret_cast<juce::PixelRGB*> (pixel), colour, (int) ((right - left) * 256.0f + 0.5f));
            continue;
        }
        lay (*reinterpret_cast<juce::PixelRGB*> (pixel), colour, (int) (((float) (x0 + 1) - left) * 256.0f + 0.5f));
        for (int x = x0 + 1; x < x1; ++x)
            *reinterpret_cast<juce::PixelRGB*> (pixel += stride) = colour;
        lay (*reinterpret_cast<juce::PixelRGB*> (pixel + stride), colour, (int) ((right - (float) x1) * 256.0f + 0.5f));
    }
}

void PixelPainter::strokeRow (int y, float reach, bool roundEnds)
{
    // the pieces that come within reach of this row, and the span they cover in it
    constexpr size_t maxNear = 8;
    const Piece* nearby[maxNear];
    const float yc = (float) y + 0.5f;
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    size_t count = 0;
    for (const auto& piece : pieces)
    {
        if (yc < piece.top || yc > piece.bottom || count == maxNear)
            continue;
        float from = piece.left, to = piece.right;
        if (piece.steep)
        {
            const float along = piece.a.x + (yc - piece.a.y) * piece.xPerY;
            from = std::max (from, along - piece.halfSpan);
            to = std::min (to, along + piece.halfSpan);
        }
        lo = std::min (lo, from);
        hi = std::max (hi, to);
        nearby[count++] = &piece;
    }
    if (count == 0)
        return;
    const int x0 = std::max (clip.getX(), (int) std::floor (lo)), x1 = std::min (clip.getRight(), (int) std::ceil (hi));
    if (x0 >= x1)
        return;

    // the nearest piece decides; each piece's pass runs four pixels at a time
    float* c = coverage.data();
    const int n = x1 - x0;
    std::fill_n (c, n, -1.0e6f);
    for (size_t k = 0; k < count; ++k)
    {
        const auto& piece = *nearby[k];
        const float qy = yc - piece.a.y, first = (float) x0 + 0.5f - piece.a.x;
        const float dx = piece.d.x, dy = piece.d.y, inverseLength2 = piece.inverseLength2, pieceLength = piece.length;
        if (roundEnds)
        {
            for (int i = 0; i < n; ++i)
            {
                const float qx = first + (float) i;
                const float t = std::clamp ((qx * dx + qy * dy) * inverseLength2, 0.0f, 1.0f);
                const float ex = qx - dx * t, ey = qy - dy * t;
                c[i] = std::max (c[i], reach - std::sqrt (ex * ex + ey * ey));
            }
        }
        else if (pieceLength > 1.0e-6f)
        {
            const float inverseLength = 1.0f / pieceLength;
            for (int i = 0; i < n; ++i)
            {
                const float qx = first + (float) i;
                const float along = (qx * dx + qy * dy) * inverseLength, across = std::abs (qx * dy - qy * dx) * inverseLength;
                c[i] = std::max (c[i], std::min ({ reach - across, along + 0.5f, pieceLength - along + 0.5f }));
            }
        }
    }
    take (y, x0, x1);
}

} // namespace plenth

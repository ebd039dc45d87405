// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// Strokes along lines and curves: one that runs steadily down the image is walked row by row,
// each pixel covered by the share of it the stroke's span takes; any other is measured by
// each pixel centre's distance to its nearest straight piece.
#include "PixelLaying.h"
#include "PixelPainter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>

namespace plenth
{
using pixels::lay, pixels::level;

namespace
{
    float length (juce::Point<float> v) { return std::sqrt (v.x * v.x + v.y * v.y); }
} // namespace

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
    const bool wantsHalving = error.x * error.x + error.y * error.y > tolerance * tolerance && canBeHalved;
    jassert (! wantsHalving || points.size() < maxCurvePoints); // a curve far longer than any the garden draws
    if (wantsHalving && points.size() < maxCurvePoints)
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
    const bool walk = steep && (down || up);
    if (juceGraphics != nullptr)
    {
        // JUCE cuts a stroke's square end across the stroke, the walk across the row
        juce::Path path;
        path.startNewSubPath (line.front());
        for (size_t i = 1; i < line.size(); ++i)
            path.lineTo (line[i]);
        const auto ends = roundEnds && ! walk ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt;
        juce::PathStrokeType (2.0f * halfWidth, juce::PathStrokeType::curved, ends).createStrokedPath (path, path);
        fillWithJuce (path);
        return;
    }
    pieces.clear();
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
        // The walk starts at the stroke's top even where the clip starts lower, so that a run
        // of rows steps along the piece from the same row, and lands on the same pixels,
        // however the frame is cut into areas.
        const float first = pieces.front().a.y, last = pieces.back().a.y + pieces.back().d.y;
        const int y0 = std::max (0, (int) std::floor (first)), y1 = std::min (clip.getBottom(), (int) std::ceil (last));
        if (y1 <= clip.getY())
            return;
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
            if (share > 0.0f && y >= clip.getY())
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
    // Row by row down the stroke, the pieces taken up as the rows reach their tops and let go
    // once past their bottoms, so a row looks only at the few pieces near it; what a row
    // covers does not depend on the order it meets them in.
    byTop.resize (pieces.size());
    std::iota (byTop.begin(), byTop.end(), size_t { 0 });
    std::sort (byTop.begin(), byTop.end(), [this] (size_t a, size_t b)
               { return pieces[a].top < pieces[b].top; });
    reached.clear();
    size_t next = 0;
    for (int y = y0; y < y1; ++y)
    {
        const float yc = (float) y + 0.5f;
        for (; next < byTop.size() && pieces[byTop[next]].top <= yc; ++next)
            reached.push_back (&pieces[byTop[next]]);
        reached.erase (std::remove_if (reached.begin(), reached.end(), [yc] (const Piece* piece)
                                       { return piece->bottom < yc; }),
                       reached.end());
        strokeRow (y, reach, roundEnds);
    }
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
    lay (pixel, colour, (int) (firstCover * opacity + 0.5f));
    if (x1 == x0)
        return;
    pixel += stride;
    const int middle = (int) (share * opacity + 0.5f);
    for (int x = x0 + 1; x < x1; ++x, pixel += stride)
        lay (pixel, colour, middle);
    lay (pixel, colour, (int) (lastCover * opacity + 0.5f));
}

void PixelPainter::walkRows (int y0, int y1, const Piece& piece, float halfWidth)
{
    // walkRow's opaque path for a run of whole rows, kept in registers from row to row; the
    // rows above the clip are stepped over, not drawn
    const float halfSpan = halfWidth * piece.spanPerWidth, step = piece.xPerY;
    float centre = piece.a.x + ((float) y0 + 0.5f - piece.a.y) * step;
    for (; y0 < std::min (y1, clip.getY()); ++y0)
        centre += step;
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
            lay (pixel, colour, (int) ((right - left) * 256.0f + 0.5f));
            continue;
        }
        lay (pixel, colour, (int) (((float) (x0 + 1) - left) * 256.0f + 0.5f));
        for (int x = x0 + 1; x < x1; ++x)
            *reinterpret_cast<juce::PixelRGB*> (pixel += stride) = colour;
        lay (pixel + stride, colour, (int) ((right - (float) x1) * 256.0f + 0.5f));
    }
}

void PixelPainter::strokeRow (int y, float reach, bool roundEnds)
{
    // the span the pieces within reach of this row cover in it
    const float yc = (float) y + 0.5f;
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (const auto* reachedPiece : reached)
    {
        const auto& piece = *reachedPiece;
        float from = piece.left, to = piece.right;
        if (piece.steep)
        {
            const float along = piece.a.x + (yc - piece.a.y) * piece.xPerY;
            from = std::max (from, along - piece.halfSpan);
            to = std::min (to, along + piece.halfSpan);
        }
        lo = std::min (lo, from);
        hi = std::max (hi, to);
    }
    if (reached.empty())
        return;
    const int x0 = std::max (clip.getX(), (int) std::floor (lo)), x1 = std::min (clip.getRight(), (int) std::ceil (hi));
    if (x0 >= x1)
        return;

    // the nearest piece decides: each piece's pass over the row keeps the larger coverage
    float* c = coverage.data();
    const int n = x1 - x0;
    std::fill_n (c, n, -1.0e6f);
    for (const auto* near : reached)
    {
        const auto& piece = *near;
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

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The fill under a line: each pixel covered by the share of its area under the line.
#include "PixelLaying.h"
#include "PixelPainter.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
using pixels::lay, pixels::level;

void PixelPainter::fillDownTo (const std::vector<juce::Point<float>>& line, float base, juce::Colour colour)
{
    jassert (line.size() >= 2);
    startGroup (colour);
    if (juceGraphics != nullptr)
    {
        juce::Path area;
        area.startNewSubPath (toPixels ({ line.front().x, base }));
        for (const auto& p : line)
            area.lineTo (toPixels (p));
        area.lineTo (toPixels ({ line.back().x, base }));
        area.closeSubPath();
        fillWithJuceNow (area, colour);
        return;
    }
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
    int lastWholeRow = clip.getY();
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
                lay (pixel, paint, a);
        }
        if (column.to > column.from)
            lastWholeRow = column.to; // the same row for every column: the base's
    }

    layWholeColumns (x0, x1, lastWholeRow);
}

void PixelPainter::layWholeColumns (int x0, int x1, int bottom)
{
    // Every column is covered whole from its own row down to the same one (the base's), so
    // the covered pixels stand like a skyline on that row. It is cut into rectangles as it is
    // swept: a rectangle ends where a lower column (or one of another opacity) comes, and
    // each pixel is laid once, a row of a rectangle at a time.
    openColumns.clear();
    openColumns.push_back ({ x0, bottom }); // the ground it stands on
    const int stride = pixels->pixelStride;
    int opacity = 0;
    const auto lay = [&] (int x, int top)
    {
        int start = x;
        while (openColumns.back().top < top)
        {
            const auto open = openColumns.back();
            openColumns.pop_back();
            for (int y = open.top, end = std::min (openColumns.back().top, top); y < end; ++y)
                layRun (pixels->getLinePointer (y) + open.x * stride, x - open.x, opacity);
            start = open.x;
        }
        if (openColumns.back().top > top)
            openColumns.push_back ({ start, top });
    };
    for (int x = x0; x < x1; ++x)
    {
        const auto& column = columns[(size_t) (x - x0)];
        const bool covered = column.to > column.from;
        if (covered && column.opacity != opacity)
        {
            lay (x, bottom); // what stands so far is of the other opacity
            opacity = column.opacity;
        }
        lay (x, covered ? column.from : bottom);
    }
    lay (x1, bottom);
}

} // namespace plenth

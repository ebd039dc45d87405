// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The ellipses and their outlines: each pixel covered by its centre's distance to the edge.
#include "PixelLaying.h"
#include "PixelPainter.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
using pixels::lay, pixels::level;

void PixelPainter::addEllipse (juce::Rectangle<float> area)
{
    addEllipseOutline (area, -1.0f);
}

void PixelPainter::addEllipseOutline (juce::Rectangle<float> area, float outlineWidth)
{
    const auto centre = toPixels (area.getCentre());
    const float rx = std::max (0.5f * area.getWidth() * scale, 0.01f), ry = std::max (0.5f * area.getHeight() * scale, 0.01f);
    const bool filled = outlineWidth < 0.0f;
    if (juceGraphics != nullptr)
    {
        juce::Path ellipse;
        ellipse.addEllipse (centre.x - rx, centre.y - ry, 2.0f * rx, 2.0f * ry);
        if (! filled)
            juce::PathStrokeType (outlineWidth * scale).createStrokedPath (ellipse, ellipse);
        fillWithJuce (ellipse);
        return;
    }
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

} // namespace plenth

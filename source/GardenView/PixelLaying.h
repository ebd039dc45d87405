// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// How the painter lays a colour on a pixel, shared by its rasterisers.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace plenth::pixels
{

/** A coverage of 0..1 (or beyond) as an alpha level. */
inline std::uint8_t level (float coverage)
{
    return coverage >= 1.0f ? std::uint8_t { 255 } : (std::uint8_t) (coverage * 255.0f + 0.5f);
}

/** Lays colour over pixel at opacity a / 256: set where it covers it whole. */
inline void lay (juce::PixelRGB& pixel, const juce::PixelRGB& colour, int a)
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

/** Lays colour over the pixel at p (a pointer into an RGB image's row). */
inline void lay (std::uint8_t* p, const juce::PixelRGB& colour, int a) { lay (*reinterpret_cast<juce::PixelRGB*> (p), colour, a); }

} // namespace plenth::pixels

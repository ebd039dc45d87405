// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// Where the sky's moving things are: the sun, whose rays turn, and the three drifting clouds.
// Shared by their painting and by the frame, which redraws only them while the garden waits.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace plenth::garden
{

constexpr int numClouds = 3;
constexpr float sunDiscRadius = 28.0f; // inside the rays, which start 36 pixels out
constexpr float sunReach = 62.0f;      // beyond the longest ray's end and half its width

constexpr float rayTurnPerSecond = 0.25f; // radians

inline juce::Point<float> sunCentre (float gardenWidth) { return { gardenWidth - 170.0f, 74.0f }; }

/** How far from the sun's centre its rays end: they lengthen with Sun (-1 .. 1). */
inline float rayEnd (float sun) { return 46.0f + 6.0f * (1.0f + sun); }

/** How fast cloud c drifts, in pixels per second. */
inline float cloudSpeed (int c) { return (float) (6 + 3 * c); }

/** The middle of cloud c at time t (seconds): the clouds drift right and wrap back to 120
    pixels left of the garden. */
inline juce::Point<float> cloudCentre (int c, float gardenWidth, double t)
{
    const auto offset = (float) (400 * c);
    return { std::fmod (cloudSpeed (c) * (float) t + offset, gardenWidth + 240.0f) - 120.0f, (float) (38 * c) + 45.0f };
}

/** The speed of the fastest thing in the sky, in pixels per second: the tips of the turning
    rays or the fastest cloud. */
inline float fastestSkyMover (float sun) { return std::max (rayTurnPerSecond * rayEnd (sun), cloudSpeed (numClouds - 1)); }

/** The four puffs of a cloud around its middle, each 48 x 30 pixels. */
inline const juce::Point<float> cloudPuffs[] { { -26.0f, 3.0f }, { 0.0f, -7.0f }, { 26.0f, 3.0f }, { 6.0f, 7.0f } };

/** Calls take (area) for the area of each moving thing in the sky at time t. */
template <typename Take>
void forEachSkyMover (float gardenWidth, double t, Take&& take)
{
    take (juce::Rectangle<float> (2.0f * sunReach, 2.0f * sunReach).withCentre (sunCentre (gardenWidth)));
    for (int c = 0; c < numClouds; ++c)
        take (juce::Rectangle<float> (104.0f, 48.0f).withCentre (cloudCentre (c, gardenWidth, t)));
}

} // namespace plenth::garden

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Seeds.h"

#include <optional>

namespace plenth
{

/** The value every loudness and level carries when there is no measurement. */
constexpr double NoLoudness = -200.0;

/** A loudness (LUFS) counts as measured or learned only above this. */
constexpr double lowestValidLoudness = -69.0;
/** ... and no track is louder than this: a square wave at the largest sane sample (+24 dBFS)
    in both channels measures about +28 LUFS. */
constexpr double highestValidLoudness = 30.0;

/** How Match compares Before and After: the louder turned down to the other's loudness, or
    each as the chosen streaming service plays it. */
enum class MatchWay
{
    equallyLoud,
    asStreamed,
};

/** The parameter snapshot for one call of Engine::process. */
struct Params
{
    float water = 0.0f;                // Water percent / 100, within controls::water
    int seed = 0;                      // index into seeds(), read through seedAt
    float sun = 0.0f;                  // Sun percent / 100, -1 (darker) to +1 (brighter)
    bool listen = true;                // true = After, false = Before
    bool bypassed = false;             // the host's bypass: the output is the input, delayed as the master is
    std::optional<double> loudness {}; // LUFS replacing the seed's target (plenth-master's --target); the plug-in's is empty
    bool match = false;                // Before and After heard at Match's levels (the plug-in's, live)
    MatchWay matchWay = MatchWay::equallyLoud;
    int streamingService = 0; // index into streamingServices(): how Match plays them as streamed
};

/** What the engine knows about the track. */
struct Learned
{
    double in = NoLoudness; // integrated loudness of the track, LUFS
    double loss = 0.0;      // loudness the dynamics stages take away, dB (0..20)
    double seconds = 0.0;   // seconds of audible audio heard

    // a century of listening is as much as anyone will save, or hear
    static constexpr double longestSeconds = 100.0 * 365.25 * 24.0 * 3600.0;

    /** These values within their ranges: a loudness that is no measurement counts as none, a
        loss or a time beyond its range is held at its end. What a damaged project file holds
        passes through here before anything learns from it. */
    Learned withinRanges() const noexcept;
};

} // namespace plenth

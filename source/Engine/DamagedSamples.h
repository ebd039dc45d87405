// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

namespace plenth
{

/** The largest magnitude a real sample has: +24 dBFS, far above any master. Beyond it, or
    when it is no number at all, a sample is damage (a crashed plug-in upstream, a broken
    converter, a buffer never written), not sound. */
constexpr float largestSaneSample = 15.848932f;

inline bool isDamaged (float sample) noexcept { return ! (std::abs (sample) <= largestSaneSample); }

/** Turns every damaged sample of samples[0 .. n) into silence, leaving real ones exactly as
    they are, so that a few of them cannot reach the meters, what is learned, the filters
    or the output. Returns how many there were. Real-time safe. */
inline int silenceDamagedSamples (float* samples, int n) noexcept
{
    int damaged = 0;
    for (int i = 0; i < n; ++i)
    {
        const bool bad = isDamaged (samples[i]);
        damaged += bad ? 1 : 0;
        samples[i] = bad ? 0.0f : samples[i];
    }
    return damaged;
}

} // namespace plenth

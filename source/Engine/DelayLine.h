// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Saturation.h"
#include "TruePeak.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>

namespace plenth
{

/** The limiter's lookahead at a sample rate, in samples. */
inline int limiterLookaheadSamples (double sampleRate) noexcept
{
    return std::max ((int) std::lround (voicing::limiterLookaheadSeconds * sampleRate), voicing::limiterMinLookaheadSamples);
}

/** How far the limiter's output lags its input, in samples: the lookahead, plus the samples by
    which the true-peak window judges a segment after its first sample arrived (the gain reaches
    a segment's need as its first sample leaves, one sample before the window lag is over). */
constexpr int limiterLatency (int lookahead) noexcept { return lookahead + tpSegmentLag - 1; }
/** How far the output lags the input, in samples: the saturation's harmonics coming back
    from its higher rate, then the limiter. This is what the plug-in reports to the host. */
inline int latencySamples (double sampleRate) noexcept
{
    return Saturation::delayFor (sampleRate) + limiterLatency (limiterLookaheadSamples (sampleRate));
}

/** The two delay lines of the chain (the limiter's and the dry path's) have this many slots
    for a delay of latency samples, and read the sample written latency samples ago at this
    offset from the slot being written. */
constexpr int delayReadOffset = 5;
constexpr int delayLineLength (int latency) noexcept { return latency + delayReadOffset; }

// Ring positions without integer division, which costs more than the rest of a sample.
inline int ringAdd (int index, int step, int size) noexcept
{
    index += step;
    return index >= size ? index - size : index;
}
inline int ringPrevious (int index, int size) noexcept { return index == 0 ? size - 1 : index - 1; }

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Matching.h"
#include "Voicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace plenth
{
namespace
{
    /** One step of a level's glide towards its aim, landing on it once within 0.001 dB. */
    double glide (double level, double aim, double keep)
    {
        const double next = aim + (level - aim) * keep;
        return std::abs (next - aim) < 0.001 ? aim : next;
    }
} // namespace

void Matching::prepare (double rate, int maxChunk)
{
    sampleRate = rate;
    crossfade.assign ((size_t) maxChunk, 0.0f);
}

float* Matching::crossfadeFor (bool asked, bool bypassed) noexcept
{
    isKeeping = (asked || levels.beforeDb != 0.0 || levels.afterDb != 0.0) && ! bypassed;
    return isKeeping ? crossfade.data() : nullptr;
}

void Matching::beginStep (Aim aim, bool isStreamStart, int stepLength) noexcept
{
    const double keep = std::exp (-stepLength / (sampleRate * voicing::matchSmoothingSeconds));
    levels = isStreamStart ? aim : Aim { glide (levels.beforeDb, aim.beforeDb, keep), glide (levels.afterDb, aim.afterDb, keep) };

    const auto after = (float) juce::Decibels::decibelsToGain (levels.afterDb), before = (float) juce::Decibels::decibelsToGain (levels.beforeDb);
    afterFrom = isStreamStart ? after : afterGain;
    beforeFrom = isStreamStart ? before : beforeGain;
    afterGain = after;
    beforeGain = before;
    // so a switch of Listen moves the gain no faster than the crossfade itself
    afterStep = (afterGain - afterFrom) / (float) stepLength;
    beforeStep = (beforeGain - beforeFrom) / (float) stepLength;
}

void Matching::process (float* ch0, float* ch1, bool stereo, int n, int positionInStep, float ceiling) noexcept
{
    if (! isKeeping || (afterFrom == 1.0f && beforeFrom == 1.0f && afterGain == 1.0f && beforeGain == 1.0f))
        return;
    // Turned down, a side is never above 1, not even by a rounding: the limited master stays
    // under its ceiling. Turned up, its samples are held at the ceiling where the peaks
    // learned so far are passed.
    const bool isRaising = std::max ({ afterFrom, beforeFrom, afterGain, beforeGain }) > 1.0f;
    for (int i = 0; i < n; ++i)
    {
        const auto along = (float) (positionInStep + i + 1);
        const float afterNow = afterFrom + afterStep * along, beforeNow = beforeFrom + beforeStep * along;
        const float picked = beforeNow + (afterNow - beforeNow) * crossfade[(size_t) i];
        if (! isRaising)
        {
            const float g = std::min (picked, 1.0f);
            ch0[i] *= g;
            if (stereo)
                ch1[i] *= g;
            continue;
        }
        ch0[i] = std::clamp (ch0[i] * picked, -ceiling, ceiling);
        if (stereo)
            ch1[i] = std::clamp (ch1[i] * picked, -ceiling, ceiling);
    }
}

} // namespace plenth

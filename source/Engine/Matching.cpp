// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Matching.h"
#include "Voicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace plenth
{
void Matching::prepare (double rate, int maxChunk)
{
    sampleRate = rate;
    crossfade.assign ((size_t) maxChunk, 0.0f);
}

float* Matching::crossfadeFor (bool asked, bool bypassed) noexcept
{
    isKeeping = (asked || offset != 0.0) && ! bypassed;
    return isKeeping ? crossfade.data() : nullptr;
}

void Matching::beginStep (double aimDb, bool isStreamStart, int stepLength) noexcept
{
    const double a = std::exp (-stepLength / (sampleRate * voicing::matchSmoothingSeconds));
    offset = isStreamStart ? aimDb : aimDb + (offset - aimDb) * a;
    if (std::abs (offset - aimDb) < 0.001)
        offset = aimDb;

    // Only ever down: the louder side meets the quieter one.
    const auto after = (float) juce::Decibels::decibelsToGain (-std::max (offset, 0.0)),
               before = (float) juce::Decibels::decibelsToGain (std::min (offset, 0.0));
    afterFrom = isStreamStart ? after : afterGain;
    beforeFrom = isStreamStart ? before : beforeGain;
    afterGain = after;
    beforeGain = before;
    // so a switch of Listen moves the gain no faster than the crossfade itself
    afterStep = (afterGain - afterFrom) / (float) stepLength;
    beforeStep = (beforeGain - beforeFrom) / (float) stepLength;
}

void Matching::process (float* ch0, float* ch1, bool stereo, int n, int positionInStep) noexcept
{
    if (! isKeeping || (afterFrom == 1.0f && beforeFrom == 1.0f && afterGain == 1.0f && beforeGain == 1.0f))
        return;
    for (int i = 0; i < n; ++i)
    {
        const auto along = (float) (positionInStep + i + 1);
        const float afterNow = afterFrom + afterStep * along, beforeNow = beforeFrom + beforeStep * along;
        // never above 1, not even by a rounding: the limited master stays under its ceiling
        const float g = std::min (beforeNow + (afterNow - beforeNow) * crossfade[(size_t) i], 1.0f);
        ch0[i] *= g;
        if (stereo)
            ch1[i] *= g;
    }
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// Match: while the user compares, the louder of Before and After is turned down to the
// other's loudness, so the ear judges the master and not its loudness. It is the last step
// before the host: the meters, the display and the learning never see it, and the plug-in
// turns it off for offline renders.
#include "Engine.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
double Engine::masterOverTrackDb (const Params& params) const noexcept
{
    if (! (params.match && learning.in > lowestValidLoudness))
        return 0.0;
    // The loss is what the stages take from the whole programme at the make-up that lands it:
    // the master stands above the track by the make-up less that loss, and less the hold of a
    // first hearing.
    return gainDb - learning.loss + holdDb;
}

void Engine::applyMatch (const Chunk& chunk, const Params& params, bool isFirstChunk) noexcept
{
    const double aim = masterOverTrackDb (params);
    // A stream starts in silence, so Match starts where it belongs; afterwards it glides.
    const double a = std::exp (-chunk.length / (sampleRate * voicing::matchSmoothingSeconds));
    matchDb = isFirstChunk ? aim : aim + (matchDb - aim) * a;
    if (std::abs (matchDb - aim) < 0.001)
        matchDb = aim;

    // Only ever down: the louder side meets the quieter one.
    const auto afterGain = (float) juce::Decibels::decibelsToGain (-std::max (matchDb, 0.0)),
               beforeGain = (float) juce::Decibels::decibelsToGain (std::min (matchDb, 0.0));
    const float after0 = isFirstChunk ? afterGain : matchAfterGain, before0 = isFirstChunk ? beforeGain : matchBeforeGain;
    matchAfterGain = afterGain;
    matchBeforeGain = beforeGain;
    if (! isMatching || (after0 == 1.0f && before0 == 1.0f && matchAfterGain == 1.0f && matchBeforeGain == 1.0f))
        return;

    // Each side's gain ramps across the chunk, and the crossfade picks between them sample
    // by sample, so a switch of Listen moves the gain no faster than the crossfade itself.
    const float step = 1.0f / (float) chunk.length;
    const float afterStep = (matchAfterGain - after0) * step, beforeStep = (matchBeforeGain - before0) * step;
    const bool isStereo = chunk.used > 1;
    for (int i = 0; i < chunk.length; ++i)
    {
        const float after = after0 + afterStep * (float) (i + 1);
        const float before = before0 + beforeStep * (float) (i + 1);
        // never above 1, not even by a rounding: the limited master stays under its ceiling
        const float g = std::min (before + (after - before) * mixOfSample[(size_t) i], 1.0f);
        chunk.ch0[i] *= g;
        if (isStereo)
            chunk.ch1[i] *= g;
    }
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The hold on a first hearing: the make-up is learned from what was heard, so music that gets
// louder than anything before it (a climax after a quiet intro) reaches the stages with a gain
// meant for the quieter part until the learning has heard enough of it. While a part plays
// for the first time, the master is turned down as far as it takes for its loudness so far to
// stay within an allowance of its aim: it arrives there from below. A part heard before (and
// so plenth-master's mastering pass) and a restored project, whose make-up rests on all that
// was heard of the track, are never held.
#include "Engine.h"
#include "VectorMaths.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
void Engine::holdFirstHearing (const Chunk& chunk, const float* wet0, const float* wet1) noexcept
{
    const int n = chunk.length;
    if (holdOfChunk == Hold::letsGo && holdDb == 0.0)
    {
        holdGainTarget = 1.0f;
        return; // nothing to hold, and nothing to learn about the hold from this chunk
    }
    wetEnergy = sumOfSquares (wet0, wet1, n);
    // The chunk's loudness, weighted as the meters weigh it, followed over the voicing's
    // firstHearingPowerSeconds whatever the host's block: short blocks would otherwise hold each
    // drum hit on its own.
    const double chunkPower = wetEnergy * wetWeighting / n;
    const double a = std::exp (-n / (sampleRate * voicing::firstHearingPowerSeconds));
    wetPower = wetPower > 0.0 ? chunkPower + (wetPower - chunkPower) * a : chunkPower;

    const bool hasAim = learning.in > lowestValidLoudness;
    double wantedDb = 0.0;
    if (holdOfChunk == Hold::stays)
        wantedDb = holdDb;
    else if (holdOfChunk == Hold::follows && hasAim && wetEnergy > 0.0)
    {
        // The chunk's master, weighted as the meters weigh it, is to leave the last 400 ms no
        // louder than a block the loudness so far can take. Where the loudness so far is already
        // over (the aim was lowered), the master is held at the cap, not under it.
        const double capLufs = chunkTargetLufs + voicing::firstHearingAllowanceLu;
        const double allowedPower = lufsToPower (std::max (heldMeter.loudestBlockUnder (capLufs), capLufs));
        const double chunkEnergy = wetPower * n;
        auto window = heldMeter.latestWindow();
        const auto inProgress = wetMeter.blockInProgress();
        window.energy += inProgress.energy * holdGain * holdGain;
        window.samples += inProgress.samples;
        const double heldPower = std::max (allowedPower * (window.samples + n) - window.energy, lufsToPower (capLufs) * n) / chunkEnergy;
        wantedDb = std::min (10.0 * std::log10 (heldPower), 0.0);
    }

    // It takes hold at once and lets go slowly, slower still while the master so far is over its
    // aim; a part heard before, or a track forgotten, lets go of it as fast as the make-up moves.
    const double releaseDbPerSecond = holdOfChunk == Hold::letsGo || ! hasAim    ? voicing::gainSlewDbPerSecond
                                      : heldMeter.integrated() < chunkTargetLufs ? voicing::firstHearingReleaseDbPerSecond
                                                                                 : voicing::firstHearingReleaseOverDbPerSecond;
    const double releaseDb = releaseDbPerSecond * n / sampleRate;
    holdDb = wantedDb < holdDb ? wantedDb : std::min (wantedDb, holdDb + releaseDb);
    holdGainTarget = holdDb == 0.0 ? 1.0f : (float) std::pow (10.0, holdDb / 20.0);
}

void Engine::followHeldMaster (const Chunk& chunk) noexcept
{
    const double weighted = wetMeter.energyOfLastFeed();
    if (weighted > 0.0 && wetEnergy > 0.0 && holdOfChunk != Hold::letsGo)
        wetWeighting = weighted / wetEnergy;

    // The hold glides for no longer than the limiter's lookahead: the chunk was held by its target.
    holdPowerSum += (double) holdGain * holdGain * chunk.length;
    holdSamples += chunk.length;

    const std::int64_t blocks = wetMeter.blocksMeasured();
    if (blocks == blocksHeld)
        return;
    const double holdPower = holdPowerSum / holdSamples;
    for (auto age = (int) std::min<std::int64_t> (blocks - blocksHeld, LoudnessMeter::ringSize) - 1; age >= 0; --age)
        heldMeter.addBlock (wetMeter.blockPower (age) * holdPower);
    blocksHeld = blocks;
    holdPowerSum = holdSamples = 0.0;
}

} // namespace plenth

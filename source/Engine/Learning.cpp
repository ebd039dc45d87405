// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
Learned Learned::withinRanges() const noexcept
{
    Learned l;
    l.in = in > lowestValidLoudness && in <= highestValidLoudness ? in : NoLoudness;
    l.loss = std::isfinite (loss) ? std::clamp (loss, 0.0, voicing::maxLossDb) : 0.0;
    l.seconds = std::isfinite (seconds) ? std::clamp (seconds, 0.0, longestSeconds) : 0.0;
    return l;
}

void Engine::clearLearning() noexcept
{
    learning = {};
    restored = {};
    for (auto* meter : { &inputMeter, &outputMeter, &learnMeter, &wetMeter })
        meter->reset();
    firstHearing.clear();
    truePeakMeter.clearHold();
    trackPeaks.reset();
    masterPeaks.reset();
    peaksFollowOn = false;
    lossCurve.clear();
    lossSeconds = gainPowerSum = gainSamples = 0.0;
    std::fill (std::begin (blockGainPower), std::end (blockGainPower), 0.0);
    blocksLearned = blocksInStep = 0;
}

void Engine::forget() noexcept
{
    // The make-up gain is left alone: with nothing learned it glides back to 0 dB.
    clearLearning();
    publish();
}

void Engine::restore (const Learned& l) noexcept
{
    clearLearning();
    restored = learning = l.withinRanges();
    restoreJump = true;
    publish();
}

double targetLufs (const Learned& learned, const Params& p) noexcept
{
    const double in = learned.in;
    if (! (in > lowestValidLoudness))
        return NoLoudness;

    const float w = std::min (p.water, 1.0f);
    const double seedLufs = p.loudness.value_or (seedAt (p.seed).lufs);
    return in + (seedLufs - in) * w + voicing::overWaterBoostLu * voicing::overWatering (p.water);
}

double Engine::learnLoudness (int samples, bool heardBefore) noexcept
{
    // held at the longest time a project keeps, so what is saved loads back as it was
    const double chunkSeconds = samples / sampleRate;
    const double seconds = std::min (learning.seconds + chunkSeconds, Learned::longestSeconds);
    learning.seconds = seconds;
    if (heardBefore)
        return learning.in;

    const double heard = learnMeter.integrated();
    const double restoredIn = restored.in;
    double result = heard;

    if (heard > lowestValidLoudness && restoredIn > lowestValidLoudness)
    {
        // Power average of the restored and the new measurement, weighted by listening time.
        const double sinceRestore = seconds - restored.seconds;
        const double restoredWeight = std::max (restored.seconds, 1.0);
        result = 10.0 * std::log10 ((dbToPower (heard) * sinceRestore + dbToPower (restoredIn) * restoredWeight) / (restoredWeight + sinceRestore));
    }
    else if (restoredIn > lowestValidLoudness)
    {
        result = restoredIn;
    }

    return result;
}

bool Engine::followGainOverBlocks (int samples) noexcept
{
    const double meanGain = stepGainSum / samples;
    gainPowerSum += meanGain * meanGain * samples;
    gainSamples += samples;

    const std::int64_t blocks = learnMeter.blocksMeasured();
    if (blocks == blocksLearned)
        return false;
    // A stretch longer than the meter's block finishes more than one of them, all at its make-up.
    const double power = gainPowerSum / gainSamples;
    for (std::int64_t block = std::max (blocksLearned + 1, blocks - gainBlocks + 1); block <= blocks; ++block)
        blockGainPower[block % gainBlocks] = power;
    gainPowerSum = gainSamples = 0.0;
    blocksInStep = (int) std::min<std::int64_t> (blocksInStep + blocks - blocksLearned, gainBlocks);
    blocksLearned = blocks;
    return blocksInStep >= gainBlocks;
}

void Engine::measureLoss() noexcept
{
    double windowGainPower = 0.0;
    for (const double g : blockGainPower)
        windowGainPower += g / gainBlocks;
    const double inputLufs = learnMeter.momentary(), wetLufs = wetMeter.momentary();
    if (! (chunkTargetLufs > lowestValidLoudness && windowGainPower > 1.0e-20 && inputLufs > voicing::lossInputGateLufs && wetLufs > voicing::lossInputGateLufs))
        return;

    const double gainedLufs = inputLufs + 10.0 * std::log10 (windowGainPower);
    lossCurve.add (gainedLufs - chunkTargetLufs, gainedLufs - wetLufs, { waterSmooth, overSmooth, sunOfChunk, chunkTargetLufs }, learning.seconds,
                   voicing::lossMemorySeconds);
    lossSeconds += voicing::lossBlockSeconds;

    // A restored loss stands until the new measurement has had time to settle. The loss is
    // what the stages will take at the make-up that lands the programme heard on its aim.
    const double restoredIn = restored.in;
    if (restoredIn > lowestValidLoudness && lossSeconds <= voicing::lossSettleSeconds)
        return;
    const double heard = learnMeter.integrated();
    if (! (heard > lowestValidLoudness))
        return;
    const double aim = chunkTargetLufs + heard - learning.in;
    const double makeUpDb = makeUpForLoudness (learnMeter, lossCurve, chunkTargetLufs, aim, chunkTargetLufs - learning.in + learning.loss);
    learning.loss = std::clamp (makeUpDb - (chunkTargetLufs - learning.in), 0.0, voicing::maxLossDb);
}

} // namespace plenth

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
    masterPower = accountedPower = 0.0;
    truePeakMeter.clearHold();
    lossNumerator = lossDenominator = lossSeconds = 0.0;
    programmeLossSum = programmeSeconds = 0.0;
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

double Engine::learnLoudness (const Chunk& chunk) noexcept
{
    // held at the longest time a project keeps, so what is saved loads back as it was
    const double chunkSeconds = chunk.length / sampleRate;
    const double seconds = std::min (learning.seconds + chunkSeconds, Learned::longestSeconds);
    learning.seconds = seconds;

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

void Engine::measureLoss (const Chunk& chunk) noexcept
{
    const double restoredIn = restored.in;
    const double inputLufs = learnMeter.momentary();
    const double wetLufs = wetMeter.momentary();
    if (! (inputLufs > voicing::lossInputGateLufs && wetLufs > voicing::lossInputGateLufs))
        return;

    const double meanGain = gainSum / chunk.length;
    const double gainDbOfChunk = meanGain > 1.0e-10 ? 20.0 * std::log10 (meanGain) : NoLoudness;

    const double wetRatio = dbToPower (-(inputLufs + gainDbOfChunk - wetLufs)); // wet over gained input
    const double weight = dbToPower (inputLufs);                                // louder passages count more
    const double q = std::exp (-chunk.length / (voicing::lossMemorySeconds * sampleRate));
    lossNumerator = wetRatio * weight + q * lossNumerator;
    lossDenominator = weight + q * lossDenominator;
    lossSeconds += chunk.length / sampleRate;

    // A restored loss stands until the new measurement has had time to settle.
    if (! (restoredIn > lowestValidLoudness) || lossSeconds > voicing::lossSettleSeconds)
        learning.loss = std::clamp (-10.0 * std::log10 (lossNumerator / lossDenominator), 0.0, voicing::maxLossDb);
}

void Engine::countPiece (double secondsBefore) noexcept
{
    const double heard = learning.seconds - secondsBefore;
    if (! (heard > 0.0))
        return; // nothing heard (silence, or learning off): nothing to weigh
    programmeLossSum += heard * dbToPower (-learning.loss);
    programmeSeconds += heard;
}

Learned Engine::programmeLearned() const noexcept
{
    Learned whole = learning;
    whole.loss = programmeSeconds > 0.0 ? -10.0 * std::log10 (programmeLossSum / programmeSeconds) : 0.0;
    return whole;
}

} // namespace plenth

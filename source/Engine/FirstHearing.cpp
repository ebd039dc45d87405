// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "FirstHearing.h"
#include "VectorMaths.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
int FirstHearing::stepLengthFor (double rate) noexcept { return std::max ((int) std::lround (voicing::firstHearingStepSeconds * rate), 1); }

void FirstHearing::configure (double rate, int numChannels, int lookahead) noexcept
{
    sampleRate = rate;
    length = stepLengthFor (rate);
    lookaheadSamples = lookahead;
    heldMeter.prepare (rate, numChannels); // which clears its blocks
    holdPowerSum = holdSamples = 0.0;
    reset();
}

void FirstHearing::prepare (double rate, int numChannels, int lookahead) noexcept
{
    const LoudnessMeter kept = heldMeter;
    configure (rate, numChannels, lookahead);
    heldMeter.includeBlocksOf (kept);
    blocksHeld = 0; // the wet meter counts its blocks afresh
}

void FirstHearing::continueIn (double rate, int numChannels, int lookahead, std::int64_t wetBlocks) noexcept
{
    const LoudnessMeter kept = heldMeter;
    configure (rate, numChannels, lookahead);
    heldMeter.continueFrom (kept);
    blocksHeld = wetBlocks;
}

void FirstHearing::reset() noexcept
{
    held = 0.0;
    gain = gainBefore = 1.0f;
    gainStep = 0.0f;
    glide = 0;
    position = 0;
    stepEnergy = stepHoldPower = 0.0;
    weighting = 1.0;
    power = 0.0;
}

void FirstHearing::clear() noexcept
{
    heldMeter.reset();
    blocksHeld = 0;
    holdPowerSum = holdSamples = 0.0;
}

void FirstHearing::follow (const float* wet0, const float* wet1, int n) noexcept
{
    stepEnergy += sumOfSquares (wet0, wet1, n);
    // the master as held over these samples, each at its own gain
    for (int i = 0; i < n; ++i)
    {
        const float g = gainAt (position + i);
        stepHoldPower += (double) g * g;
    }
    position += n;
    if (position >= length)
        position = 0;
}

void FirstHearing::addHeldBlocks (const LoudnessMeter& wetMeter) noexcept
{
    const std::int64_t blocks = wetMeter.blocksMeasured();
    if (blocks == blocksHeld)
        return;
    const double holdPower = holdPowerSum / holdSamples;
    for (auto age = (int) std::min<std::int64_t> (blocks - blocksHeld, LoudnessMeter::ringSize) - 1; age >= 0; --age)
        heldMeter.addBlock (wetMeter.blockPower (age) * holdPower);
    blocksHeld = blocks;
    holdPowerSum = holdSamples = 0.0;
}

void FirstHearing::decide (Step step, double targetLufs, const LoudnessMeter& wetMeter, bool measured) noexcept
{
    if (measured)
    {
        if (stepEnergy > 0.0)
            weighting = wetMeter.energyOfLastFeed() / stepEnergy;
        holdPowerSum += stepHoldPower;
        holdSamples += length;
        addHeldBlocks (wetMeter);
    }
    // The step's master, weighted as the meters weigh it, followed over the voicing's
    // firstHearingPowerSeconds: steps are short, and a drum hit is not to be held on its own.
    const double stepPower = stepEnergy * weighting / length;
    const double a = std::exp (-length / (sampleRate * voicing::firstHearingPowerSeconds));
    power = power > 0.0 ? stepPower + (power - stepPower) * a : stepPower;
    stepEnergy = stepHoldPower = 0.0;

    const bool hasAim = targetLufs > lowestValidLoudness;
    double wantedDb = 0.0;
    if (step == Step::learned && hasAim && power > 0.0)
    {
        // The next step's master is to leave the last 400 ms no louder than a block the loudness
        // so far can take. Where the loudness so far is already over (the aim was lowered), the
        // master is held at the cap, not under it.
        const double capLufs = targetLufs + voicing::firstHearingAllowanceLu;
        const double allowedPower = lufsToPower (std::max (heldMeter.loudestBlockUnder (capLufs), capLufs));
        auto window = heldMeter.latestWindow();
        const auto inProgress = wetMeter.blockInProgress();
        window.energy += inProgress.energy * gain * gain;
        window.samples += inProgress.samples;
        const double heldPower = std::max (allowedPower * (window.samples + length) - window.energy, lufsToPower (capLufs) * length) / (power * length);
        wantedDb = std::min (10.0 * std::log10 (heldPower), 0.0);
    }

    // It takes hold at once and lets go slowly, slower still while the master so far is over its
    // aim, also through a quiet passage, as it would have had the music gone on; a part heard
    // before, or a track forgotten, lets go of it as fast as the make-up moves.
    const double releaseDbPerSecond = step == Step::letsGo || ! hasAim      ? voicing::gainSlewDbPerSecond
                                      : heldMeter.integrated() < targetLufs ? voicing::firstHearingReleaseDbPerSecond
                                                                            : voicing::firstHearingReleaseOverDbPerSecond;
    const double releaseDb = releaseDbPerSecond * length / sampleRate;
    held = wantedDb < held ? wantedDb : std::min (wantedDb, held + releaseDb);

    // the next step glides from this one's gain as fast as the limiter takes hold
    gainBefore = gain;
    gain = held == 0.0 ? 1.0f : (float) std::pow (10.0, held / 20.0);
    glide = gain == gainBefore ? 0 : std::min (length, lookaheadSamples);
    gainStep = glide > 0 ? (gain - gainBefore) / (float) glide : 0.0f;
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoudnessMeter.h"

#include <algorithm>
#include <cstdint>

namespace plenth
{

/** The hold on a part heard for the first time: the make-up is learned from what was heard, so
    music that gets louder than anything before it (a climax after a quiet intro) reaches the
    stages with a gain meant for the quieter part until the learning has heard enough of it.
    While a part plays for the first time, the master is turned down as far as it takes for its
    loudness so far to stay within an allowance of its aim: it arrives there from below.

    The hold is decided on a grid of its own, steps of firstHearingStepSeconds from the
    stream's start, whatever the host's blocks: at the end of each step, from the master heard
    so far, for the step that follows, which glides to it over the limiter's lookahead. The
    engine splits the host's blocks where steps end. */
class FirstHearing
{
public:
    /** What a step was for the hold. */
    enum class Step
    {
        learned, // a part heard for the first time, loud enough to learn from
        quiet,   // learned from, but too quiet: the hold lets go as if it had played on
        letsGo   // heard before, not learned, bypassed or restored: never held
    };

    /** The samples in a step at a rate. */
    static int stepLengthFor (double sampleRate) noexcept;

    /** Sizes the steps and the held master's meter for the stream and clears the hold; the
        master heard so far keeps its blocks, as the engine's meters do across a restart. */
    void prepare (double sampleRate, int numChannels, int lookahead) noexcept;
    /** The same for the programme going on at another rate or channel count (the next track of
        an album): the held master goes on from its last blocks, the wet meter having measured
        wetBlocks of them. */
    void continueIn (double sampleRate, int numChannels, int lookahead, std::int64_t wetBlocks) noexcept;
    /** No hold, from the start of a step: a stream starting again. */
    void reset() noexcept;
    /** Forgets the master heard so far. */
    void clear() noexcept;

    /** The samples in a step, and how far into the current one the stream is. */
    int stepLength() const noexcept { return length; }
    int positionInStep() const noexcept { return position; }

    /** The hold's gain at a position of the current step: it glides from the last step's gain
        to this one's over the limiter's lookahead. */
    float gainAt (int positionInStep) const noexcept
    {
        return positionInStep < glide ? std::min (gainBefore + gainStep * (float) (positionInStep + 1), 1.0f) : gain;
    }

    /** Follows n samples of the master before the hold (the wet signal after the limiter),
        within the current step; positionInStep () is back at 0 once the step is whole. */
    void follow (const float* wet0, const float* wet1, int n) noexcept;

    /** At the end of a step: sets the hold for the next one, for a master aimed at targetLufs
        (NoLoudness while nothing is learned). measured: wetMeter was just fed the step, its
        blocks in step with the learning's; it weighs the master as the integrated loudness
        does. */
    void decide (Step step, double targetLufs, const LoudnessMeter& wetMeter, bool measured) noexcept;

    /** How far the master is held down, in dB (0 or less). */
    double holdDb() const noexcept { return held; }

    /** The master as held, whichever side Listen plays: the wet meter's blocks moved by the
        hold's mean power over each. */
    const LoudnessMeter& heldMaster() const noexcept { return heldMeter; }

private:
    void configure (double sampleRate, int numChannels, int lookahead) noexcept;
    void addHeldBlocks (const LoudnessMeter& wetMeter) noexcept;

    double sampleRate = 48000.0;
    int length = 480, lookaheadSamples = 72;
    int position = 0;

    double held = 0.0;
    float gain = 1.0f, gainBefore = 1.0f, gainStep = 0.0f;
    int glide = 0;

    double stepEnergy = 0.0;    // the step's master, unweighted sum of squares
    double stepHoldPower = 0.0; // the sum of the step's hold gains squared, sample by sample
    double weighting = 1.0;     // the K-weighted energy of the master for each unweighted
    double power = 0.0;         // the master's K-weighted mean power, followed over firstHearingPowerSeconds

    LoudnessMeter heldMeter;
    double holdPowerSum = 0.0, holdSamples = 0.0;
    std::int64_t blocksHeld = 0;
};

} // namespace plenth

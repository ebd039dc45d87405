// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// Match and the first hearing's hold on their own, as the engine calls them once a step.
#include "Engine/Matching.h"
#include "Engine/FirstHearing.h"
#include "Engine/Voicing.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int step = 480;

/** A step of output of both channels, all ones: what comes out is the gain Match applies. */
std::vector<float> ones() { return std::vector<float> ((size_t) step, 1.0f); }
} // namespace

TEST (Matching, TurnsOnlyTheLouderSideDownAndGlides)
{
    Matching match;
    match.prepare (rate, step);
    // After 6 dB over Before, from a stream's start: After is turned down at once, Before not
    for (const float crossfade : { 1.0f, 0.0f })
    {
        float* kept = match.crossfadeFor (true, false);
        ASSERT_NE (kept, nullptr);
        std::fill (kept, kept + step, crossfade);
        match.beginStep ({ 0.0, -6.0 }, true, step);
        auto left = ones(), right = ones();
        match.process (left.data(), right.data(), true, step, 0, 0.89f);
        EXPECT_FLOAT_EQ (left.back(), crossfade == 1.0f ? (float) std::pow (10.0, -6.0 / 20.0) : 1.0f) << "crossfade " << crossfade;
        EXPECT_EQ (left, right);
    }
    // the aim gone, the turn-down glides back over the steps (half a second's time constant, to
    // within 0.001 dB after some 9 of them), never faster, never above 1
    float gain = (float) std::pow (10.0, -6.0 / 20.0);
    for (int s = 0; s < 500; ++s)
    {
        std::fill_n (match.crossfadeFor (true, false), step, 1.0f);
        match.beginStep ({}, false, step);
        auto left = ones(), right = ones();
        match.process (left.data(), right.data(), true, step, 0, 0.89f);
        for (const float g : left)
        {
            ASSERT_LE (g, 1.0f);
            ASSERT_LE (std::abs (g - gain), 0.01f) << "step " << s << ": no jump";
            gain = g;
        }
    }
    EXPECT_NEAR (gain, 1.0f, 0.001f);
    EXPECT_EQ (match.crossfadeFor (false, false), nullptr) << "back at 0 and not asked for: nothing to keep";
}

TEST (FirstHearing, TakesHoldAtOnceAndLetsGoAtItsPaceThroughQuietAsWell)
{
    // A master 8 dB over a -14 LUFS aim, heard for the first time: held down within a few steps,
    // as far as the loudness so far takes. Then quiet steps and steps heard before let go.
    FirstHearing hold;
    hold.prepare (rate, 2, 72);
    ASSERT_EQ (hold.stepLength(), step);
    LoudnessMeter wet;
    wet.prepare (rate, 2);
    const auto loud = noise (2, 1.0, rate, 0.55, 3);
    const auto stepOf = [&] (int s, FirstHearing::Step kind)
    {
        const float* channels[2] = { loud.getReadPointer (0, s * step % (loud.getNumSamples() - step)), loud.getReadPointer (1, s * step % (loud.getNumSamples() - step)) };
        wet.process (channels, 2, step);
        hold.follow (channels[0], channels[1], step);
        EXPECT_EQ (hold.positionInStep(), 0);
        hold.decide (kind, -14.0, wet, true);
    };
    for (int s = 0; s < 100; ++s)
        stepOf (s, FirstHearing::Step::learned);
    const double held = hold.holdDb();
    EXPECT_LT (held, -4.0) << "held down";
    EXPECT_LT (hold.gainAt (step - 1), 1.0f);

    for (int s = 0; s < 100; ++s) // a second, quiet
        stepOf (s, FirstHearing::Step::quiet);
    const double released = hold.holdDb() - held;
    EXPECT_GE (released, 0.2 - 1e-9) << "lets go, at least as slowly as over its aim";
    EXPECT_LE (released, voicing::firstHearingReleaseDbPerSecond + 1e-9) << "and no faster than it would have had the music gone on";

    const double before = hold.holdDb();
    for (int s = 0; s < 50; ++s) // half a second heard before
        stepOf (s, FirstHearing::Step::letsGo);
    EXPECT_NEAR (hold.holdDb() - before, std::min (0.5 * voicing::gainSlewDbPerSecond, -before), 1e-6) << "as fast as the make-up moves";
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/DynamicProgramme.h"
#include "support/Ebur128Reference.h"
#include "support/EngineHelpers.h"
#include "support/SyntheticSong.h"

#include <gtest/gtest.h>

#include <vector>

using namespace plenth;
using namespace plenth::test;

namespace
{
// Masters one synthetic song twice through the same engine for each seed and checks the second
// result with an independent loudness meter and against the limiter's ceiling. A separate test
// checks the generated dynamic programmes themselves, without an engine. The tests share this
// rate, and the song is built once and must be copied before it is played.
constexpr double rate = 48000.0;

double libebur128Integrated (const juce::AudioBuffer<float>& b)
{
    return referenceIntegrated (b, rate);
}

// Built on the first call and kept for all seeds; callers get a const reference because the engine
// writes its output over its input.
const juce::AudioBuffer<float>& song()
{
    static const auto s = syntheticSong (rate, 60.0);
    return s;
}
} // namespace

class Mastering : public ::testing::TestWithParam<int>
{
};

TEST_P (Mastering, SecondPassReachesTheSeedUnderTheCeiling)
{
    const int seed = GetParam();
    const Params full { 1.0f, seed, 0.0f, true };
    // The song's own level is a precondition: if the generator drifts, the test stops here and
    // does not blame the mastering.
    ASSERT_NEAR (libebur128Integrated (song()), -22.0, 0.2);

    PreparedEngine engine (rate);
    juce::AudioBuffer<float> pass;
    // The engine lives through both rounds, so the second starts with what the first has learned.
    // The audio is copied afresh each time, or the second round would master an already mastered
    // song. Only the second result is left in pass afterwards.
    for (int round = 0; round < 2; ++round)
    {
        pass.makeCopyOf (song());
        play (engine, pass, full);
    }

    const double measured = libebur128Integrated (pass);
    EXPECT_NEAR (measured, seeds()[(size_t) seed].lufs, 1.0) << seeds()[(size_t) seed].name;
    EXPECT_LE (pass.getMagnitude (0, pass.getNumSamples()), TruePeakLimiter::ceiling);
    std::cout << "[ MEASURED ] " << seeds()[(size_t) seed].name << ": " << measured << " LUFS, learned " << engine.learned().in
              << " LUFS, loss " << engine.learned().loss << " dB" << std::endl;
}

// The values index seeds(), so each must be a valid position in it.
INSTANTIATE_TEST_SUITE_P (Seeds, Mastering, ::testing::Values (0, 1, 2));

TEST (DynamicProgrammes, HaveTheLoudnessRangeTheyAreMadeFor)
{
    // Orchestral-like test material, by an independent meter: the range asked for within a
    // LU, at the loudness asked for, and never clipped.
    for (const double range : { 10.0, 15.0, 20.0 })
    {
        const auto programme = dynamicProgramme (rate, range);
        Ebur128Reference meter (programme.getNumChannels(), rate);
        meter.add (programme, 0, programme.getNumSamples());
        // The ranges asked for are 5 LU apart, so a tolerance of 1 LU cannot mistake one programme
        // for another.
        EXPECT_NEAR (meter.loudnessRange(), range, 1.0) << range << " LU";
        EXPECT_NEAR (meter.integrated(), -22.0, 0.1) << range << " LU";
        EXPECT_LT (programme.getMagnitude (0, programme.getNumSamples()), 1.0f) << range << " LU";
        std::cout << "[ MEASURED ] a programme made for " << range << " LU: " << meter.loudnessRange() << " LU of range, "
                  << meter.integrated() << " LUFS" << std::endl;
    }
}

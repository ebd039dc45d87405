// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

TEST (TruePeakTaps, PhasesMatchTheirDesignAndMirrorEachOther)
{
    const auto& taps = tpTaps();
    const float phase0[] = { -0.002415f, 0.024854f, -0.120090f, 0.885866f, 0.259903f, -0.057038f, 0.009131f, -0.000211f };
    for (size_t j = 0; j < 8; ++j)
    {
        EXPECT_NEAR (taps[0][j], phase0[j], 5e-7) << "phase 0 tap " << j;
        EXPECT_EQ (taps[2][j], taps[0][7 - j]) << "tap " << j;
        EXPECT_EQ (taps[1][j], taps[1][7 - j]) << "tap " << j;
    }
    EXPECT_NEAR (taps[1][3], 0.597082f, 5e-7);
    EXPECT_NEAR (taps[1][4], 0.597082f, 5e-7);
    for (const auto& phase : taps)
        EXPECT_NEAR (std::accumulate (phase.begin(), phase.end(), 0.0), 1.0, 1e-6);
}

TEST (TruePeakDb, EdgeCases)
{
    // a quarter-rate sine at 45 degrees: every sample is +-0.7071, the real peak 0 dBTP
    const auto quarterRate = sine (2, 0.1, 48000.0, 12000.0, 1.0, juce::MathConstants<double>::pi / 4.0);
    EXPECT_NEAR (20.0 * std::log10 (quarterRate.getMagnitude (0, quarterRate.getNumSamples())), -3.01, 0.01);
    EXPECT_NEAR (truePeakDb (quarterRate, 0, -1), -0.19, 0.005);

    const auto constant = makeBuffer (2, 1000, [] (int, int)
                                      { return 0.5f; });
    EXPECT_NEAR (truePeakDb (constant, 0, -1), -6.02, 0.005);

    const auto zeros = makeBuffer (2, 1000, [] (int, int)
                                   { return 0.0f; });
    EXPECT_EQ (truePeakDb (zeros, 0, -1), NoLoudness);
    EXPECT_EQ (truePeakDb (constant, 1000, 10), NoLoudness) << "a start at the end is an empty range";
    EXPECT_EQ (truePeakDb (juce::AudioBuffer<float>(), 0, -1), NoLoudness) << "no channels";

    const auto impulse = makeBuffer (1, 1001, [] (int, int i)
                                     { return i == 500 ? 1.0f : 0.0f; });
    EXPECT_NEAR (truePeakDb (impulse, 0, -1), 0.0, 1e-9);
}

TEST (TruePeakDb, RangeSelection)
{
    // a loud sample late in the buffer is found only by ranges that reach it
    const auto b = makeBuffer (2, 100, [] (int, int i)
                               { return i == 90 ? 0.8f : 0.1f; });
    EXPECT_NEAR (truePeakDb (b, 50, -1), 20.0 * std::log10 (0.8), 0.5);
    EXPECT_NEAR (truePeakDb (b, 50, 10000), truePeakDb (b, 50, -1), 1e-12) << "num past the end means to the end";
    EXPECT_NEAR (truePeakDb (b, 0, 50), -20.0, 0.01);

    // fewer than eight samples: only the sample peaks count
    const auto shortOne = makeBuffer (1, 5, [] (int, int i)
                                      { return i == 2 ? 0.5f : -0.5f; });
    EXPECT_NEAR (truePeakDb (shortOne, 0, -1), -6.02, 0.005);
}

TEST (IntegratedLoudness, MeasuresWholeBuffersAndNeedsFourHundredMilliseconds)
{
    EXPECT_NEAR (integratedLoudness (sine (2, 3.0, 48000.0, 1000.0, 0.1), 48000.0), -19.99, 0.005);
    EXPECT_EQ (integratedLoudness (sine (2, 0.39, 48000.0, 1000.0, 0.1), 48000.0), NoLoudness);
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The engine at every rate a host may use: it measures as the independent meter does and
// masters a song to its seed under the ceiling.
#include "support/Rates.h"
#include "Engine/Engine.h"
#include "support/Annex2TruePeak.h"
#include "support/Ebur128Reference.h"
#include "support/EngineHelpers.h"
#include "support/SyntheticSong.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

class AtEveryRate : public ::testing::TestWithParam<double>
{
};

TEST_P (AtEveryRate, TheMeterAgreesWithAnIndependentOne)
{
    const double rate = GetParam();
    // a tone within every rate's band, and noise over all of it, one after the other
    const auto signal = concatenate (sine (2, 4.0, rate, 997.0, 0.5), noise (2, 4.0, rate, 0.05, 7));
    const int block = (int) std::lround (0.1 * rate);
    LoudnessMeter meter;
    meter.prepare (rate, 2);
    Ebur128Reference reference (2, rate);
    for (int start = 0; start + block <= signal.getNumSamples(); start += block)
    {
        const float* p[2] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
        meter.process (p, 2, block);
        reference.add (signal, start, block);
        if (meter.shortTerm() != NoLoudness && reference.shortTerm() > -70.0)
        {
            ASSERT_NEAR (meter.shortTerm(), reference.shortTerm(), 0.05) << "at sample " << start + block;
        }
    }
    EXPECT_NEAR (meter.integrated(), reference.integrated(), 0.1);
}

TEST_P (AtEveryRate, TheEngineMastersASongToItsSeedUnderTheCeiling)
{
    const double rate = GetParam();
    const auto song = syntheticSong (rate, 60.0);
    const Params balanced { 1.0f, 1, 0.0f, true };
    PreparedEngine engine (rate);
    juce::AudioBuffer<float> pass;
    for (int round = 0; round < 2; ++round)
    {
        pass.makeCopyOf (song);
        play (engine, pass, balanced);
    }
    // the last pass as a host plays it from the start: the latency is taken off
    const int latency = engine.getLatencySamples();
    juce::AudioBuffer<float> aligned (2, pass.getNumSamples() - latency);
    for (int ch = 0; ch < 2; ++ch)
        aligned.copyFrom (ch, 0, pass, ch, latency, aligned.getNumSamples());

    EXPECT_NEAR (referenceIntegrated (aligned, rate), seeds()[1].lufs, 0.5);
    EXPECT_LT (truePeakDb (aligned, 0, -1), -1.0);
    EXPECT_LE (aligned.getMagnitude (0, aligned.getNumSamples()), TruePeakLimiter::ceiling);
    std::cout << "[ MEASURED ] " << rateName (rate) << ": " << referenceIntegrated (aligned, rate) << " LUFS, " << truePeakDb (aligned, 0, -1)
              << " dBTP" << std::endl;
}

TEST_P (AtEveryRate, AClickAtTheFirstSampleLeavesUnderTheCeiling)
{
    // a fresh engine with a learned track's make-up gain, hit at once at full scale
    const double rate = GetParam();
    PreparedEngine engine (rate);
    engine.restore ({ -16.0, 2.0, 30.0 });
    auto out = makeBuffer (2, (int) std::lround (0.05 * rate), [] (int, int i)
                           { return i == 0 ? 1.0f : 0.0f; });
    play (engine, out, { topWater, 2, 0.0f, true }, false, 100);

    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), TruePeakLimiter::ceiling);
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.8f) << "the click came through";
    EXPECT_LE (engine.display().readouts().truePeakMax, -1.0);
    EXPECT_LE (Annex2TruePeak::peakDb (out), -1.0);
}

INSTANTIATE_TEST_SUITE_P (Rates, AtEveryRate, ::testing::ValuesIn (hostRates), [] (const auto& testInfo)
                          { return rateName (testInfo.param); });

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/EngineHelpers.h"
#include "support/SyntheticSong.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;
// 10 ms at this rate, so the 400 ms loudness block is 40 whole blocks and the tone lengths used
// here come out as whole blocks too.
constexpr int blockSize = 480;

// a 1 kHz sine of this amplitude reads (level - 0.01) LUFS
juce::AudioBuffer<float> tone (double seconds, double lufs)
{
    // At -20 LUFS the amplitude is 0.1: each channel has a mean square of 0.005, and the two add
    // up to 0.01, which is -20 dB. With one channel the reading would be 3 dB lower.
    return sine (2, seconds, rate, 1000.0, 0.1 * std::pow (10.0, (lufs + 20.0) / 20.0));
}

// the audio is taken by value: the tests play the same signal more than once
void playCopy (Engine& engine, juce::AudioBuffer<float> audio, Params params = {}, bool learn = true)
{
    play (engine, audio, params, learn, blockSize);
}

// Loudness values are averaged as powers, not as decibels: -12 and -14 with equal weights give
// -12.89, where a plain mean would give -13.
double powerMean (double lufsA, double weightA, double lufsB, double weightB)
{
    return 10.0 * std::log10 ((std::pow (10.0, lufsA / 10.0) * weightA + std::pow (10.0, lufsB / 10.0) * weightB) / (weightA + weightB));
}
} // namespace

// 0.45 s is just long enough to complete one 400 ms block. The listening time still counts from
// the first sample, so both parts add up to 10 s.
TEST (Learning, LearnsTheTrackFromScratch)
{
    PreparedEngine engine (rate, blockSize);
    playCopy (engine, tone (0.45, -20.0));
    EXPECT_NEAR (engine.learned().in, -20.0, 0.02) << "known after the first 400 ms block";

    playCopy (engine, tone (9.55, -20.0));
    const auto l = engine.learned();
    EXPECT_NEAR (l.in, -20.0, 0.02);
    EXPECT_NEAR (l.seconds, 10.0, 1e-9);
    EXPECT_FLOAT_EQ ((float) engine.display().learned().seconds, 10.0f);
}

// The restored 30 s weigh as much as the 30 s heard now, so neither side wins and the listening
// times add up to 60 s.
TEST (Learning, RestoredValuesBlendWithWhatIsHeardByListeningTime)
{
    PreparedEngine engine (rate, blockSize);
    engine.restore ({ -12.0, 2.0, 30.0 });
    playCopy (engine, tone (30.0, -14.0));
    const auto l = engine.learned();
    EXPECT_NEAR (l.in, powerMean (-12.0, 30.0, -14.0, 30.0), 0.02);
    // The fixed number checks the helper as well: a plain mean of -13 would be outside this
    // tolerance.
    EXPECT_NEAR (l.in, -12.9, 0.05);
    EXPECT_NEAR (l.seconds, 60.0, 1e-6);
}

// With a weight of zero the restored value would vanish at the first sound and the result would be
// -14. Weighing 1 s against the 2 s heard, it pulls the result to about -13.2.
TEST (Learning, RestoredLoudnessWithNoSecondsStillWeighsOneSecond)
{
    PreparedEngine engine (rate, blockSize);
    engine.restore ({ -12.0, 0.0, 0.0 });
    playCopy (engine, tone (2.0, -14.0));
    EXPECT_NEAR (engine.learned().in, powerMean (-12.0, 1.0, -14.0, 2.0), 0.02);
}

// Silence is played with learning on and the tone with learning off, so each is kept out for its
// own reason. Without a loudness there is no target either, even at full Water.
TEST (Learning, SilenceAndLearnOffTeachNothing)
{
    PreparedEngine engine (rate, blockSize);
    juce::AudioBuffer<float> silence (2, (int) rate * 3);
    silence.clear();
    playCopy (engine, silence);
    playCopy (engine, tone (2.0, -20.0), {}, false);

    const auto l = engine.learned();
    EXPECT_EQ (l.in, NoLoudness);
    EXPECT_EQ (l.seconds, 0.0);
    EXPECT_EQ (targetLufs (engine.learned(), { 1.0f, 0, 0.0f, true }), NoLoudness);
}

// Water moves the target from the track's own loudness to the seed's: halfway from -20 to -14 is
// -17, and at Water 0 it stays at -20. Seeds outside 0 to 2 are held to the nearest end, so 7 acts
// like 2 and -1 like 0.
TEST (Learning, TargetFollowsSeedAndWater)
{
    PreparedEngine engine (rate, blockSize);
    engine.restore ({ -20.0, 0.0, 30.0 });
    const struct
    {
        float water;
        int seed;
        double expected;
    } cases[] = {
        { 0.5f, 0, -17.0 },
        { 1.0f, 0, -14.0 },
        { topWater, 0, -9.5 },
        { 0.0f, 0, -20.0 },
        { 1.0f, 1, -11.0 },
        { 1.0f, 2, -9.0 },
        { 1.0f, 7, -9.0 },
        { 1.0f, -1, -14.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (targetLufs (engine.learned(), { c.water, c.seed, 0.0f, true }), c.expected, 1e-5)
            << "water " << c.water << ", seed " << c.seed;
}

// The display is read straight after the call, with no audio processed in between, so forget has
// to clear its copy too.
TEST (Learning, ForgetClearsEverythingLearned)
{
    PreparedEngine engine (rate, blockSize);
    playCopy (engine, tone (2.0, -20.0));
    engine.forget();
    const auto l = engine.learned();
    EXPECT_EQ (l.in, NoLoudness);
    EXPECT_EQ (l.loss, 0.0);
    EXPECT_EQ (l.seconds, 0.0);
    EXPECT_EQ (engine.display().learned().seconds, 0.0);
}

// A restored loss is kept until there are 10 s of new measurement, so that a short passage after
// loading can't replace it. Here 4 s leave it at exactly 7, and 8 s more make 12 s and pass the
// limit.
TEST (Learning, LossIsLearnedAtOnceFromScratchButWaitsTenSecondsAfterARestore)
{
    const Params mastering { topWater, 2, 0.0f, true }; // loud enough that the dynamics stages bite
    const auto loud = tone (4.0, -10.0);

    PreparedEngine scratch (rate, blockSize);
    playCopy (scratch, loud, mastering);
    const double learnedLoss = scratch.learned().loss;
    EXPECT_GT (learnedLoss, 0.5);
    EXPECT_LE (learnedLoss, 20.0);

    PreparedEngine restoredEngine (rate, blockSize);
    restoredEngine.restore ({ -10.0, 7.0, 30.0 });
    playCopy (restoredEngine, loud, mastering);
    EXPECT_EQ (restoredEngine.learned().loss, 7.0) << "within the first 10 s the restored loss stands";
    playCopy (restoredEngine, tone (8.0, -10.0), mastering);
    EXPECT_NE (restoredEngine.learned().loss, 7.0) << "after 10 s of measurement it follows";

    // after forget the loss updates from scratch again, without the wait
    restoredEngine.forget();
    // Forget has set the loss to 0, so a value above 0.5 after only 4 s must be newly measured.
    playCopy (restoredEngine, loud, mastering);
    EXPECT_GT (restoredEngine.learned().loss, 0.5);
}

TEST (Learning, TheLossIsWhatTheStagesTakeFromTheWholeProgrammeAtTheMakeUpThatLandsIt)
{
    // A passage mastered near the seed, then a long one 24 LU under it, which BS.1770's
    // relative gate leaves out of the programme's loudness: the loss is the whole programme's,
    // so the quiet passage, heard last, does not move it.
    const Params mastering { 1.0f, 2, 0.0f, true };
    const auto loud = tone (12.0, -6.0), quiet = tone (24.0, -30.0);
    juce::AudioBuffer<float> programme (2, loud.getNumSamples() + quiet.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        programme.copyFrom (ch, 0, loud, ch, 0, loud.getNumSamples());
        programme.copyFrom (ch, loud.getNumSamples(), quiet, ch, 0, quiet.getNumSamples());
    }

    PreparedEngine loudOnly (rate, blockSize), engine (rate, blockSize);
    playCopy (loudOnly, loud, mastering);
    playCopy (engine, programme, mastering);
    EXPECT_GT (loudOnly.learned().loss, 0.1) << "the saturation takes a little even from a sine";
    EXPECT_NEAR (engine.learned().loss, loudOnly.learned().loss, 0.02);

    // Played again as a part heard before: no loudness is learned twice, and the master lands
    // on the seed.
    const double in = engine.learned().in;
    auto again = copyOf (programme);
    play (engine, again, mastering, true, blockSize, true);
    EXPECT_EQ (engine.learned().in, in);
    EXPECT_NEAR (integratedLoudness (again, rate), seedAt (2).lufs, 0.05);
}

TEST (Learning, WhatTheStagesTookAtOtherSettingsGivesWayAtOnce)
{
    // Heard at one setting, then played again at Water 100 % at another: the stages take more or
    // less there (the ratio and the saturation follow Water; the saturation and the limiter see
    // the seed's loudness), and what they took before must not hold the master off the seed.
    const auto song = syntheticSong (rate, 30.0);
    const struct
    {
        const char* what;
        Params heard, then;
    } cases[] = { { "Water 50 %, then 100 %", { 0.5f, 1, 0.0f, true }, { 1.0f, 1, 0.0f, true } },
                  { "Streaming, then Club", { 1.0f, 0, 0.0f, true }, { 1.0f, 2, 0.0f, true } },
                  { "Club, then Streaming", { 1.0f, 2, 0.0f, true }, { 1.0f, 0, 0.0f, true } } };
    for (const auto& c : cases)
    {
        PreparedEngine engine (rate, blockSize);
        auto first = copyOf (song);
        play (engine, first, c.heard, true, blockSize);
        juce::AudioBuffer<float> again;
        for (int round = 0; round < 2; ++round)
        {
            again = copyOf (song);
            play (engine, again, c.then, true, blockSize, true);
        }
        EXPECT_NEAR (integratedLoudness (again, rate), seedAt (c.then.seed).lufs, 0.3) << c.what;
    }
}

TEST (Learning, LandsOnTheSeedWhateverTheHostsBlockSize)
{
    // A host's block longer than the meters' 100 ms finishes more than one of their blocks at a
    // time: the loss is learned all the same.
    const Params club { 1.0f, 2, 0.0f, true };
    const auto song = syntheticSong (rate, 30.0);
    for (const int hostBlock : { 512, 8192, 16384 })
    {
        PreparedEngine engine (rate, hostBlock);
        auto first = copyOf (song), again = copyOf (song);
        play (engine, first, club, true, hostBlock);
        play (engine, again, club, true, hostBlock, true);
        EXPECT_NEAR (integratedLoudness (again, rate), seedAt (2).lufs, 0.3) << "blocks of " << hostBlock;
    }
}

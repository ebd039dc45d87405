// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/EngineHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int latency = 130;

const Params mastering { 1.0f, 0, 0.0f, true };
} // namespace

TEST (Chain, WithoutWaterTheOutputIsTheInputDelayedBitForBit)
{
    PreparedEngine engine;
    const auto input = noise (2, 1.0, rate, 0.9, 3);
    auto output = copyOf (input);
    play (engine, output, { 0.0f, 0, 0.0f, true });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), i < latency ? 0.0f : input.getSample (ch, i - latency)) << "channel " << ch << " sample " << i;
}

TEST (Chain, BeforeFadesToTheDelayedInputWithinAQuarterSecond)
{
    PreparedEngine engine;
    auto warmUp = noise (2, 1.0, rate, 0.5, 4);
    play (engine, warmUp, mastering);

    const auto input = noise (2, 1.0, rate, 0.5, 5);
    auto output = copyOf (input);
    play (engine, output, { 1.0f, 0, 0.0f, false });

    const int settled = (int) (0.24 * rate); // the mix needs ln(1e5) time constants of 20 ms
    for (int i = settled; i < input.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (1, i), input.getSample (1, i - latency)) << "sample " << i;
    EXPECT_NE (output.getSample (1, 100), input.getSample (1, 100 - latency)) << "the switch is a crossfade, not a jump";
}

TEST (Chain, RestoreJumpsToTheMakeUpGainAndForgetGlidesBack)
{
    PreparedEngine engine;
    engine.restore ({ -20.0, 0.0, 30.0 });
    auto block = noise (2, (double) engine.chunkLength() / rate, rate, 0.1, 6);
    engine.process (block, mastering, false);
    EXPECT_NEAR (engine.makeUpGainDb(), 6.0, 1e-9) << "no glide after a restore";

    engine.forget();
    auto audio = noise (2, 0.75, rate, 0.1, 7);
    play (engine, audio, mastering, false);
    EXPECT_NEAR (engine.makeUpGainDb(), 3.0, 0.01) << "4 dB per second";
    auto more = noise (2, 0.75, rate, 0.1, 8);
    play (engine, more, mastering, false);
    EXPECT_NEAR (engine.makeUpGainDb(), 0.0, 1e-9);
}

TEST (Chain, MakeUpGainIsLimitedToThirtyDecibels)
{
    PreparedEngine engine;
    engine.restore ({ -40.0, 0.0, 30.0 });
    auto block = noise (2, 0.01, rate, 0.01, 9);
    engine.process (block, { 1.0f, 2, 0.0f, true }, false);
    EXPECT_EQ (engine.makeUpGainDb(), 30.0);
}

TEST (Chain, OverWateringRaisesTargetSaturationAndRatio)
{
    PreparedEngine engine;
    engine.restore ({ -20.0, 0.0, 30.0 });
    const Params overdone { topWater, 0, 0.0f, true };
    auto audio = noise (2, 1.0, rate, 0.1, 10);
    play (engine, audio, overdone, false);

    EXPECT_NEAR (targetLufs (engine.learned(), overdone), -14.0 + 4.5, 1e-5);
    EXPECT_NEAR (engine.saturationAmount(), 0.75f, 1e-4);
    EXPECT_NEAR (engine.compressionRatio(), 2.6, 1e-3);
}

TEST (Chain, ALongBlockIsProcessedAsChunksLikeSeparateCalls)
{
    PreparedEngine whole, split;
    const int chunk = whole.chunkLength();
    ASSERT_EQ (chunk, blockSize + 2);

    const auto input = noise (2, 3.0 * chunk / rate, rate, 0.7, 12);
    ASSERT_EQ (input.getNumSamples(), 3 * chunk);
    auto a = copyOf (input), b = copyOf (input);

    // several rounds, so learning and every smoother take part
    for (int round = 0; round < 20; ++round)
    {
        a.makeCopyOf (input);
        b.makeCopyOf (input);
        whole.process (a, mastering, true);
        play (split, b, mastering, true, chunk);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;
    EXPECT_EQ (whole.learned().in, split.learned().in);
}

TEST (Chain, MonoBufferMastersLikeDualMonoAndWritesOneChannel)
{
    PreparedEngine mono (rate, blockSize, 1), stereo (rate, blockSize, 2);
    const auto source = noise (1, 2.0, rate, 0.5, 13);
    auto monoAudio = copyOf (source);
    auto stereoAudio = makeBuffer (2, source.getNumSamples(), [&] (int, int i)
                                   { return source.getSample (0, i); });

    play (mono, monoAudio, mastering);
    play (stereo, stereoAudio, mastering);
    for (int i = 0; i < source.getNumSamples(); ++i)
        ASSERT_EQ (monoAudio.getSample (0, i), stereoAudio.getSample (0, i)) << "sample " << i;

    // an engine prepared for one channel leaves a second buffer channel alone
    PreparedEngine monoEngine (rate, blockSize, 1);
    const auto twoChannels = noise (2, 0.5, rate, 0.5, 14);
    auto processed = copyOf (twoChannels);
    play (monoEngine, processed, mastering);
    for (int i = 0; i < twoChannels.getNumSamples(); ++i)
        ASSERT_EQ (processed.getSample (1, i), twoChannels.getSample (1, i)) << "sample " << i;
}

TEST (Chain, RecoversFromNaNAndInfinityBursts)
{
    PreparedEngine engine;
    auto audio = noise (2, 2.0, rate, 0.5, 15);
    for (int i = 10000; i < 10100; ++i)
        audio.setSample (i % 2, i, i % 3 == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN());
    play (engine, audio, mastering);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 20000; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i))) << "channel " << ch << " sample " << i;
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples() - 4800, 4800), 0.1f) << "still making sound";
    EXPECT_TRUE (std::isfinite (engine.learned().in));
    EXPECT_TRUE (std::isfinite (engine.makeUpGainDb()));
}

TEST (Chain, WetOutputNeverPassesTheCeiling)
{
    PreparedEngine engine;
    engine.restore ({ -30.0, 0.0, 30.0 });
    auto audio = noise (2, 2.0, rate, 1.0, 16);
    play (engine, audio, { topWater, 2, 1.0f, true });
    const int faded = (int) (0.25 * rate); // a new engine fades in from the dry signal
    EXPECT_LE (audio.getMagnitude (faded, audio.getNumSamples() - faded), TruePeakLimiter::ceiling);
}

TEST (Chain, ProcessNeitherAllocatesNorLocks)
{
    PreparedEngine engine;
    auto audio = noise (2, 0.5, rate, 0.5, 17);
    int sizes[] = { 1, 7, 64, 511, 512, 513, 1500, 4096 }; // some past the prepared maximum
    Params params = mastering;

    RealtimeGuard guard;
    for (int call = 0; call < 4000; ++call)
    {
        const int n = sizes[call % 8];
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, 0, n);
        params.water = (float) (call % 131) / 100.0f;
        params.sun = (float) (call % 21 - 10) / 10.0f;
        params.listen = call % 5 != 0;
        if (call % 1000 == 500)
            engine.resetMeters();
        engine.process (block, params, true);
        if (call == 2000)
            engine.forget();
        if (call == 3000)
            engine.restore ({ -18.0, 1.0, 10.0 });
    }
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}

TEST (Chain, RealtimeGuardSeesAllocationsAndLocks)
{
    RealtimeGuard guard;
    auto* volatile p = new int (3);
    delete p;
    std::mutex m;
    m.lock();
    m.unlock();
    EXPECT_EQ (guard.allocations(), 1);
    EXPECT_EQ (guard.locks(), 1);
}

TEST (Chain, TheCrossfadeArrivesAtAfterAndBeforeExactlyAtEveryRate)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        PreparedEngine engine (sampleRate);
        // ln(1e5) time constants of 20 ms bring it within the snap
        auto after = noise (2, 0.25, sampleRate, 0.5, 12);
        play (engine, after, mastering);
        EXPECT_EQ (engine.currentMix(), 1.0f) << sampleRate;

        auto before = noise (2, 0.25, sampleRate, 0.5, 13);
        play (engine, before, { 1.0f, 0, 0.0f, false });
        EXPECT_EQ (engine.currentMix(), 0.0f) << sampleRate;
    }
}

TEST (Chain, HotMaterialAtWaterOneThirtyNeverPassesTheCeiling)
{
    // Full-scale noise and chords driven 12 dB over full scale, after the fade to After, with
    // a learned loudness that asks for more than 15 dB of make-up gain on top.
    const double drive = std::pow (10.0, 12.0 / 20.0);
    auto chords = makeBuffer (2, (int) rate * 2, [&] (int ch, int i)
                              {
                                  double sum = 0.0;
                                  for (double hz : { 110.0, 138.6, 164.8, 220.0, 3520.0, 15000.0 })
                                      sum += std::sin (twoPi * hz * (1.0 + 0.01 * ch) * i / rate);
                                  return (float) (drive * sum / 3.0); });
    auto hotNoise = noise (2, 2.0, rate, drive, 14);

    // Noise peaks keep meeting deeper needs around them, so they come out well under it.
    for (auto [input, loudest] : { std::pair { &hotNoise, 0.5f }, std::pair { &chords, 0.85f } })
    {
        PreparedEngine engine;
        engine.restore ({ -20.0, 0.0, 30.0 });
        auto warmUp = noise (2, 0.3, rate, 0.5, 15);
        play (engine, warmUp, { topWater, 2, 0.0f, true }, false);
        ASSERT_EQ (engine.currentMix(), 1.0f);

        play (engine, *input, { topWater, 2, 0.0f, true }, false);
        EXPECT_LE (input->getMagnitude (0, input->getNumSamples()), TruePeakLimiter::ceiling);
        EXPECT_GT (input->getMagnitude (0, input->getNumSamples()), loudest) << "the limiter was working";
    }
}

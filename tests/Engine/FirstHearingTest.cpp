// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/DynamicProgramme.h"
#include "support/EngineHelpers.h"
#include "support/SyntheticSong.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Played
{
    double highestRunningLufs = NoLoudness; // by a meter on the bus, once a second from 5 s on
    double deepestHoldDb = 0.0;
    double lastHeldSeconds = 0.0; // when the hold last turned the master down
    double integratedLufs = NoLoudness;
};

/** Plays the audio through the engine in place, in the host's blocks, learning, heard for the
    first time or again. */
Played playWatched (Engine& engine, juce::AudioBuffer<float>& audio, const Params& params, bool heardBefore, int hostBlock = blockSize)
{
    LoudnessMeter bus;
    bus.prepare (rate, audio.getNumChannels());
    Played played;
    int samples = 0;
    forEachBlock (audio, hostBlock, [&] (auto& block)
                  {
                      engine.process (block, params, true, heardBefore);
                      bus.process (block.getArrayOfReadPointers(), block.getNumChannels(), block.getNumSamples());
                      samples += block.getNumSamples();
                      played.deepestHoldDb = std::min (played.deepestHoldDb, engine.firstHearingHoldDb());
                      if (engine.firstHearingHoldDb() < 0.0)
                          played.lastHeldSeconds = samples / rate;
                      if (samples >= (int) (5.0 * rate) && samples % (int) rate < hostBlock)
                          played.highestRunningLufs = std::max (played.highestRunningLufs, bus.integrated()); });
    played.integratedLufs = bus.integrated();
    return played;
}
} // namespace

TEST (FirstHearing, AMasterThatGetsLouderThanWhatWasLearnedArrivesFromBelow)
{
    // The song's quiet intro teaches a make-up far too high for its chorus, the orchestral
    // programme's quiet passages one too high for its climaxes. Heard for the first time, the
    // master still never reads more than 0.3 LU over its aim on the way.
    const juce::AudioBuffer<float> programmes[] = { syntheticSong (rate, 30.0), dynamicProgramme (rate, 20.0) };
    const Params settings[] = { { 1.0f, 0, 0.0f, true }, { 1.0f, 2, 0.0f, true }, { 0.5f, 1, 0.0f, true }, { topWater, 1, 0.0f, true } };
    for (const auto& programme : programmes)
        for (const auto& params : settings)
        {
            PreparedEngine engine (rate, blockSize);
            auto audio = copyOf (programme);
            const auto played = playWatched (engine, audio, params, false);
            // the aim rises as louder parts are learned: the last is the highest
            const double aim = targetLufs (engine.learned(), params);
            const auto what = ::testing::Message() << programme.getNumSamples() / rate << " s programme, Water " << params.water
                                                   << ", seed " << params.seed;
            EXPECT_LE (played.highestRunningLufs, aim + 0.3) << what;
            if (params.water == 1.0f) // unheld, these masters go 0.8 to 4 LU over on the way
            {
                EXPECT_LT (played.deepestHoldDb, -1.0) << what << ": the hold took no part";
            }
        }
}

TEST (FirstHearing, APartHeardBeforeAndARestoredProjectAreNeverHeldAndTheHoldLetsGoOfThem)
{
    const Params mastering { 1.0f, 0, 0.0f, true };
    const auto song = syntheticSong (rate, 30.0);
    PreparedEngine engine (rate, blockSize);
    auto first = copyOf (song);
    const auto firstPlay = playWatched (engine, first, mastering, false);
    ASSERT_LT (engine.firstHearingHoldDb(), -0.5) << "the first play ends held";

    // Looped back over it, the hold lets go as fast as the make-up may move, and stays off.
    auto again = copyOf (song);
    const auto looped = playWatched (engine, again, mastering, true);
    EXPECT_EQ (engine.firstHearingHoldDb(), 0.0);
    EXPECT_LT (looped.lastHeldSeconds, -firstPlay.deepestHoldDb / 4.0 + 0.1);

    // As plenth-master masters: a restart, then the whole heard again. Nothing is held.
    engine.prepare (rate, blockSize, 2);
    auto mastered = copyOf (song);
    const auto restarted = playWatched (engine, mastered, mastering, true);
    EXPECT_EQ (restarted.deepestHoldDb, 0.0);

    // A project loaded and played from anywhere, as heard for the first time: its make-up rests on
    // the whole track, so it is not held. After "NEW TRACK" the first play is held again.
    const Learned saved = engine.learned();
    PreparedEngine reloaded (rate, blockSize);
    reloaded.restore (saved);
    const int chorus = (int) (10.0 * rate);
    juce::AudioBuffer<float> fromTheChorus (2, song.getNumSamples() - chorus);
    for (int ch = 0; ch < 2; ++ch)
        fromTheChorus.copyFrom (ch, 0, song, ch, chorus, fromTheChorus.getNumSamples());
    EXPECT_EQ (playWatched (reloaded, fromTheChorus, mastering, false).deepestHoldDb, 0.0);
    reloaded.forget();
    auto afresh = copyOf (song);
    EXPECT_LT (playWatched (reloaded, afresh, mastering, false).deepestHoldDb, -1.0);
}

TEST (FirstHearing, TheHoldIsTheSameWhateverTheHostsBlocks)
{
    // Hosts split their blocks at automation points and loop ends, so blocks of one sample and
    // of odd lengths are real: heard for the first time in any of them, the same music is held
    // the same. Blocks of one sample give the hold at every sample; the others are read at each
    // of their ends (at least every 100 ms up to 4096 samples).
    const juce::AudioBuffer<float> programmes[] = { dynamicProgramme (rate, 20.0), syntheticSong (rate, 30.0) };
    const Params mastering { 1.0f, 0, 0.0f, true };
    for (const auto& programme : programmes)
    {
        std::vector<float> everySample;
        double firstLoudness = NoLoudness;
        for (const int hostBlock : { 1, 7, 64, 511, 4096, 8192 })
        {
            PreparedEngine engine (rate, 8192);
            auto audio = copyOf (programme);
            LoudnessMeter bus;
            bus.prepare (rate, 2);
            int samples = 0;
            double worst = 0.0, deepest = 0.0;
            forEachBlock (audio, hostBlock, [&] (auto& block)
                          {
                              engine.process (block, mastering, true, false);
                              bus.process (block.getArrayOfReadPointers(), 2, block.getNumSamples());
                              samples += block.getNumSamples();
                              const auto hold = (float) engine.firstHearingHoldDb();
                              deepest = std::min (deepest, (double) hold);
                              if (hostBlock == 1)
                                  everySample.push_back (hold);
                              else
                                  worst = std::max (worst, (double) std::abs (hold - everySample[(size_t) samples - 1])); });
            EXPECT_LE (worst, 0.1) << "blocks of " << hostBlock << ": the hold at their ends against blocks of one sample";
            EXPECT_LT (deepest, -1.0) << "blocks of " << hostBlock << ": the first hearing is held";
            if (hostBlock == 1)
                firstLoudness = bus.integrated();
            EXPECT_NEAR (bus.integrated(), firstLoudness, 0.1) << "blocks of " << hostBlock << ": the first play's loudness";
            std::cout << "[ MEASURED ] blocks of " << hostBlock << ": held at most " << -deepest << " dB, the hold within " << worst
                      << " dB of blocks of one sample, the first play at " << bus.integrated() << " LUFS" << std::endl;
        }
    }
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth_landing: how far Water lands from each seed on the generated programmes, the tame
// songs and the orchestral ones, in both ways the engine masters: the plug-in's, which learns
// on while a track plays again, and plenth-master's, which listens once and masters from a
// restart. Every loudness is libebur128's, in LU from what was asked for; the first play's
// hold is how far the master was turned down at most while it was heard for the first time.
#include "Engine/Engine.h"
#include "master/Mastering.h"
#include "support/DynamicProgramme.h"
#include "support/Ebur128Reference.h"
#include "support/EngineHelpers.h"
#include "support/SyntheticSong.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace plenth;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Programme
{
    const char* name;
    juce::AudioBuffer<float> audio;
};

struct Row
{
    double plays[3];        // LU from the seed, plays 1 to 3 at 100 %
    double highestFirst;    // the first play's highest running loudness, from 5 s on
    double deepestHold;     // the first play's deepest hold, dB
    double plenthMaster;    // LU from the seed
    double halfFromHalfway; // the second play at 50 %, LU from halfway between track and seed
    double topOverFull;     // the second play at 130 % over that at 100 %, LU
    double truePeakDb;      // of the second play at 100 %
};

double integrated (const juce::AudioBuffer<float>& audio)
{
    return plenth::test::referenceIntegrated (audio, rate);
}

/** Plays the track through one engine again and again, learning all the time, as a host plays
    it in a loop (from the second play on, over a part of the timeline heard before); returns
    each play's master. */
std::vector<juce::AudioBuffer<float>> playedOver (const juce::AudioBuffer<float>& track, const Params& params, int plays,
                                                  double* highestFirst = nullptr, double* deepestHold = nullptr)
{
    plenth::test::PreparedEngine engine (rate, blockSize, track.getNumChannels());
    std::vector<juce::AudioBuffer<float>> masters;
    for (int round = 0; round < plays; ++round)
    {
        auto& pass = masters.emplace_back (plenth::test::copyOf (track));
        if (round > 0 || highestFirst == nullptr)
        {
            plenth::test::play (engine, pass, params, true, blockSize, round > 0);
            continue;
        }
        plenth::test::forEachBlock (pass, blockSize, [&] (auto& block)
                                    {
                                        engine.process (block, params, true);
                                        *deepestHold = std::min (*deepestHold, engine.firstHearingHoldDb()); });
        *highestFirst = plenth::test::referenceHighestRunning (pass, rate);
    }
    return masters;
}

Row measure (const juce::AudioBuffer<float>& track, int seed)
{
    const double seedLufs = seedAt (seed).lufs, trackLufs = integrated (track);
    const auto at = [seed] (float water)
    { return Params { water, seed, 0.0f, true }; };

    Row row {};
    const auto full = playedOver (track, at (1.0f), 3, &row.highestFirst, &row.deepestHold);
    row.highestFirst -= seedLufs;
    for (size_t k = 0; k < 3; ++k)
        row.plays[k] = integrated (full[k]) - seedLufs;

    plenth::test::Ebur128Reference second (full[1].getNumChannels(), rate, true);
    second.add (full[1], 0, full[1].getNumSamples());
    row.truePeakDb = second.truePeakDb();

    const master::Settings settings { seed, 1.0f, 0.0f };
    const auto mastered = master::masterTrack ({ track, rate }, settings, [] (const char*, double) {});
    row.plenthMaster = integrated (mastered.mastered.samples) - seedLufs;

    row.halfFromHalfway = integrated (playedOver (track, at (0.5f), 2)[1]) - (trackLufs + seedLufs) / 2.0;
    row.topOverFull = integrated (playedOver (track, at (1.3f), 2)[1]) - (row.plays[1] + seedLufs);
    return row;
}
} // namespace

int main()
{
    const std::vector<Programme> programmes { { "song 30 s", syntheticSong (rate, 30.0) },
                                              { "song 60 s", syntheticSong (rate, 60.0) },
                                              { "10 LU", dynamicProgramme (rate, 10.0) },
                                              { "15 LU", dynamicProgramme (rate, 15.0) },
                                              { "20 LU", dynamicProgramme (rate, 20.0) } };

    // every programme at every seed, measured on as many cores as there are
    const int cases = (int) programmes.size() * numSeeds;
    std::vector<Row> rows ((size_t) cases);
    std::atomic<int> next { 0 };
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max (1u, std::thread::hardware_concurrency()); ++w)
        workers.emplace_back ([&]
                              {
                                  juce::ScopedNoDenormals noDenormals;
                                  for (int i; (i = next++) < cases;)
                                      rows[(size_t) i] = measure (programmes[(size_t) (i / numSeeds)].audio, i % numSeeds); });
    for (auto& worker : workers)
        worker.join();

    std::printf ("LU from the seed at Water 100 %% unless said; true peak of the second play\n");
    std::printf ("%-10s %-9s %7s %7s %7s %11s %10s %8s %13s %11s %7s\n", "programme", "seed", "play 1", "play 2", "play 3",
                 "1st, most", "1st, held", "master", "50 %, halfway", "130 %, more", "dBTP");
    for (int i = 0; i < cases; ++i)
    {
        const Row& r = rows[(size_t) i];
        std::printf ("%-10s %-9s %+7.2f %+7.2f %+7.2f %+11.2f %+10.2f %+8.2f %+13.2f %+11.2f %7.3f\n", programmes[(size_t) (i / numSeeds)].name,
                     seedAt (i % numSeeds).name, r.plays[0], r.plays[1], r.plays[2], r.highestFirst, r.deepestHold, r.plenthMaster,
                     r.halfFromHalfway, r.topOverFull, r.truePeakDb);
    }
    return 0;
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// Where Water lands, after one listening pass, on the generated programmes from a tame song to
// orchestral dynamics: through the plug-in as a host plays it and through plenth-master; and
// that the plug-in's master, while it learns, never reads louder than that on the way.
#include "master/Mastering.h"
#include "support/DynamicProgramme.h"
#include "support/Ebur128Reference.h"
#include "support/HostedPlugin.h"
#include "support/MasterRuns.h"
#include "support/SyntheticSong.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;
constexpr double toleranceLu = 0.3;

struct Programme
{
    const char* name;
    juce::AudioBuffer<float> (*make)();
};

const Programme programmes[] {
    { "song30s", []
      { return syntheticSong (rate, 30.0); } },
    { "song60s", []
      { return syntheticSong (rate, 60.0); } },
    { "range10LU", []
      { return dynamicProgramme (rate, 10.0); } },
    { "range15LU", []
      { return dynamicProgramme (rate, 15.0); } },
    { "range20LU", []
      { return dynamicProgramme (rate, 20.0); } },
};

juce::AudioBuffer<float> masteredByPlenthMaster (const juce::AudioBuffer<float>& track, int seed, float water)
{
    return master::masterTrack ({ track, rate }, { seed, water, 0.0f }, [] (const char*, double) {}).mastered.samples;
}

double truePeakByFfmpeg (const juce::AudioBuffer<float>& master)
{
    Folder folder;
    writeFloatWav (folder / "master.wav", master);
    return ffmpegTruePeakDb (folder / "master.wav");
}
} // namespace

class LandingOnTheSeed : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (LandingOnTheSeed, AfterOneListeningPass)
{
    const auto [index, seed] = GetParam();
    const auto track = programmes[index].make();
    const double seedLufs = seeds()[(size_t) seed].lufs, trackLufs = referenceIntegrated (track, rate);

    juce::AudioBuffer<float> listening;
    const auto hosted = hostedMaster (track, seed, rate, 100.0f, &listening);
    const double highestWhileLearning = referenceHighestRunning (listening, rate);
    EXPECT_LE (highestWhileLearning, seedLufs + toleranceLu) << "the master, while the plug-in learns, read by a meter on the bus";
    const auto mastered = masteredByPlenthMaster (track, seed, 1.0f);
    for (const auto* master : { &hosted, &mastered })
    {
        SCOPED_TRACE (master == &hosted ? "the plug-in, played again from the start" : "plenth-master");
        EXPECT_NEAR (integratedLoudness (*master, rate), seedLufs, toleranceLu) << "by the project's meter";
        EXPECT_NEAR (referenceIntegrated (*master, rate), seedLufs, toleranceLu) << "by libebur128";
        EXPECT_LE (truePeakByFfmpeg (*master), -1.0) << "dBTP by ffmpeg";
    }

    const double full = referenceIntegrated (mastered, rate);
    const double over = referenceIntegrated (masteredByPlenthMaster (track, seed, 1.3f), rate);
    const double half = referenceIntegrated (masteredByPlenthMaster (track, seed, 0.5f), rate);
    EXPECT_GT (over, full + 0.5) << "130 % louder than 100 %";
    EXPECT_NEAR (half, (trackLufs + seedLufs) / 2.0, toleranceLu) << "50 % halfway in LU from the track to the seed";
    std::cout << "[ MEASURED ] " << programmes[index].name << " at " << seeds()[(size_t) seed].name << ": "
              << referenceIntegrated (hosted, rate) - seedLufs << " LU from the seed (the plug-in; while it learned, "
              << highestWhileLearning - seedLufs << " at most), " << full - seedLufs
              << " (plenth-master); 130 % " << over - full << " LU over 100 %; 50 % " << half - (trackLufs + seedLufs) / 2.0
              << " LU from halfway" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (ProgrammesAndSeeds, LandingOnTheSeed, ::testing::Combine (::testing::Range (0, (int) std::size (programmes)), ::testing::Range (0, numSeeds)),
                          [] (const auto& test)
                          { return std::string (programmes[std::get<0> (test.param)].name) + "_" + seeds()[(size_t) std::get<1> (test.param)].name; });

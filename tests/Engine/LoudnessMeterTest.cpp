// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/Ebur128Reference.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace plenth;
using namespace plenth::test;

namespace
{
LoudnessMeter measure (const juce::AudioBuffer<float>& b, double sampleRate, int meterChannels, int callSize)
{
    LoudnessMeter meter;
    meter.prepare (sampleRate, meterChannels);
    for (int start = 0; start < b.getNumSamples(); start += callSize)
    {
        const float* p[2] = { b.getReadPointer (0, start), b.getReadPointer (std::min (1, b.getNumChannels() - 1), start) };
        meter.process (p, b.getNumChannels(), std::min (callSize, b.getNumSamples() - start));
    }
    return meter;
}

juce::AudioBuffer<float> loudQuietSequence (double sampleRate)
{
    return concatenate (sine (2, 5.0, sampleRate, 1000.0, 0.1), sine (2, 5.0, sampleRate, 1000.0, 0.01));
}
} // namespace

TEST (LoudnessMeter, KWeightingMatchesTheStandardsTablesAt48k)
{
    LoudnessMeter meter;
    meter.prepare (48000.0, 2);
    EXPECT_NEAR (meter.shelfSection().b0, 1.5351248595869702, 1e-12);
    EXPECT_NEAR (meter.shelfSection().a1, -1.6906592931824103, 1e-12);
    EXPECT_NEAR (meter.highPassSection().a1, -1.9900474548339797, 1e-12);
    EXPECT_NEAR (meter.highPassSection().a2, 0.9900722503662099, 1e-12);
}

TEST (LoudnessMeter, FreshAndSilentMetersReadNothing)
{
    LoudnessMeter fresh;
    fresh.prepare (48000.0, 2);
    EXPECT_EQ (fresh.integrated(), NoLoudness);
    EXPECT_EQ (fresh.shortTerm(), NoLoudness);
    EXPECT_EQ (fresh.momentary(), NoLoudness);

    auto zero = juce::AudioBuffer<float> (2, 48000 * 5);
    zero.clear();
    const auto m = measure (zero, 48000.0, 2, 4800);
    EXPECT_EQ (m.integrated(), NoLoudness);
    EXPECT_EQ (m.shortTerm(), NoLoudness);
    EXPECT_EQ (m.momentary(), NoLoudness);
}

TEST (LoudnessMeter, MinusTwentyDbSineReadsMinus19_99InStereoAndAsDualMono)
{
    const auto stereo = measure (sine (2, 3.2, 48000.0, 1000.0, 0.1), 48000.0, 2, 512);
    EXPECT_NEAR (stereo.momentary(), -19.99, 0.005);
    EXPECT_NEAR (stereo.shortTerm(), -19.99, 0.005);
    EXPECT_NEAR (stereo.integrated(), -19.99, 0.005);

    // the mono weight of 2.0 makes one channel read like two
    const auto mono = measure (sine (1, 3.2, 48000.0, 1000.0, 0.1), 48000.0, 1, 512);
    EXPECT_NEAR (mono.integrated(), -19.99, 0.005);
}

TEST (LoudnessMeter, MomentaryNeedsFourWholeBlocks)
{
    EXPECT_EQ (measure (sine (2, 0.39, 48000.0, 1000.0, 0.1), 48000.0, 2, 100).momentary(), NoLoudness);
    EXPECT_NEAR (measure (sine (2, 0.40, 48000.0, 1000.0, 0.1), 48000.0, 2, 100).momentary(), -19.99, 0.01);
}

TEST (LoudnessMeter, QuietHalfFallsBelowTheRelativeGate)
{
    const auto m = measure (loudQuietSequence (48000.0), 48000.0, 2, 1000);
    EXPECT_NEAR (m.integrated(), -20.12, 0.005);
    EXPECT_NEAR (m.shortTerm(), -39.99, 0.005);
}

TEST (LoudnessMeter, TheLoudestBlockUnderACapCountsOnlyWhatTheGateWouldKeep)
{
    // A steady tone 1 LU under the cap leaves room for one far louder block; a quiet intro 27 LU
    // under the cap adds no room (the gate will leave it out once the loud blocks count), but
    // for the few blocks that straddle the join (counted, it would add 10 LU); over the cap, no
    // block can bring the loudness back under it.
    const auto steady = measure (sine (2, 10.0, 48000.0, 1000.0, 0.1), 48000.0, 2, 512); // -20 LUFS
    const auto withIntro = measure (concatenate (sine (2, 20.0, 48000.0, 1000.0, 0.005), sine (2, 10.0, 48000.0, 1000.0, 0.1)), 48000.0, 2, 512);
    LoudnessMeter empty;
    empty.prepare (48000.0, 2);

    EXPECT_GT (steady.loudestBlockUnder (-19.0), -19.0 + 10.0);
    EXPECT_NEAR (withIntro.loudestBlockUnder (-19.0), steady.loudestBlockUnder (-19.0), 0.5);
    EXPECT_EQ (steady.loudestBlockUnder (-30.0), NoLoudness);
    EXPECT_EQ (empty.loudestBlockUnder (-19.0), -19.0);
}

TEST (LoudnessMeter, AMeterFedAnothersBlocksReadsWhatItReads)
{
    const auto signal = concatenate (noise (2, 2.0, 48000.0, 0.3, 7), loudQuietSequence (48000.0));
    LoudnessMeter fed, copied;
    fed.prepare (48000.0, 2);
    copied.prepare (48000.0, 2);
    for (int start = 0; start < signal.getNumSamples(); start += 4800) // one 100 ms block a call
    {
        const float* p[2] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
        fed.process (p, 2, 4800);
        copied.addBlock (fed.blockPower (0));
    }
    EXPECT_NEAR (copied.integrated(), fed.integrated(), 1.0e-9);
    EXPECT_NEAR (copied.momentary(), fed.momentary(), 1.0e-9);
    const auto window = fed.latestWindow();
    EXPECT_NEAR (powerToLufs (window.energy / window.samples), fed.momentary(), 1.0e-9) << "at a block's end, the last 400 ms are the momentary's";
}

TEST (LoudnessMeter, TracksMeasuredApartAddUpToTheirAlbum)
{
    // Two tracks 6 dB apart, both above the relative gate, then a quiet one below it. Only the
    // blocks that would straddle the joins are missing.
    const auto loud = sine (2, 20.0, 48000.0, 1000.0, 0.1), softer = sine (2, 20.0, 48000.0, 1000.0, 0.05);
    const auto quiet = sine (2, 20.0, 48000.0, 1000.0, 0.005);
    const auto whole = measure (concatenate (concatenate (loud, softer), quiet), 48000.0, 2, 512);

    auto album = measure (loud, 48000.0, 2, 512);
    album.includeBlocksOf (measure (softer, 48000.0, 2, 512));
    album.includeBlocksOf (measure (quiet, 48000.0, 2, 512));
    EXPECT_NEAR (album.integrated(), whole.integrated(), 0.05);
    EXPECT_LT (album.integrated(), measure (loud, 48000.0, 2, 512).integrated() - 1.0) << "the softer track counts";
}

TEST (LoudnessMeter, ReadingsDoNotDependOnHowTheStreamIsSplit)
{
    const auto signal = concatenate (noise (2, 2.0, 48000.0, 0.3, 7), loudQuietSequence (48000.0));
    const auto whole = measure (signal, 48000.0, 2, 10000);
    for (int callSize : { 1, 64 })
    {
        const auto split = measure (signal, 48000.0, 2, callSize);
        EXPECT_EQ (split.integrated(), whole.integrated()) << "calls of " << callSize;
        EXPECT_EQ (split.shortTerm(), whole.shortTerm()) << "calls of " << callSize;
        EXPECT_EQ (split.momentary(), whole.momentary()) << "calls of " << callSize;
    }
}

TEST (LoudnessMeter, NonFiniteSamplesDoNotStopTheMeter)
{
    auto signal = sine (2, 4.0, 48000.0, 1000.0, 0.1);
    for (int i = 1000; i < 1010; ++i)
        signal.setSample (0, i, i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
    const auto m = measure (signal, 48000.0, 2, 512);
    EXPECT_NEAR (m.momentary(), -19.99, 0.01);
    EXPECT_TRUE (std::isfinite (m.integrated()));
}

struct ReferenceCase
{
    const char* name;
    double sampleRate;
    std::function<juce::AudioBuffer<float> (double)> signal;
};

class LoudnessMeterAgainstLibebur128 : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (LoudnessMeterAgainstLibebur128, AgreesOnIntegratedMomentaryAndShortTerm)
{
    const auto& c = GetParam();
    const auto signal = c.signal (c.sampleRate);
    const int block = (int) std::lround (0.1 * c.sampleRate);

    LoudnessMeter meter;
    meter.prepare (c.sampleRate, 2);
    Ebur128Reference reference (2, c.sampleRate);

    for (int start = 0; start + block <= signal.getNumSamples(); start += block)
    {
        const float* p[2] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
        meter.process (p, 2, block);
        reference.add (signal, start, block);

        if (meter.momentary() != NoLoudness && reference.momentary() > -70.0)
        {
            ASSERT_NEAR (meter.momentary(), reference.momentary(), 0.05) << c.name << " at sample " << start + block;
        }
        if (meter.shortTerm() != NoLoudness && reference.shortTerm() > -70.0)
        {
            ASSERT_NEAR (meter.shortTerm(), reference.shortTerm(), 0.05) << c.name << " at sample " << start + block;
        }
    }
    EXPECT_NEAR (meter.integrated(), reference.integrated(), 0.1) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Signals,
    LoudnessMeterAgainstLibebur128,
    ::testing::Values (
        ReferenceCase { "sine 997 Hz at 44.1k", 44100.0, [] (double fs)
                        { return sine (2, 6.0, fs, 997.0, 0.5); } },
        ReferenceCase { "sine 60 Hz at 48k", 48000.0, [] (double fs)
                        { return sine (2, 6.0, fs, 60.0, 0.7); } },
        ReferenceCase { "sine 12 kHz at 96k", 96000.0, [] (double fs)
                        { return sine (2, 6.0, fs, 12000.0, 0.25); } },
        ReferenceCase { "noise at 44.1k", 44100.0, [] (double fs)
                        { return noise (2, 6.0, fs, 0.5, 3); } },
        ReferenceCase { "noise at 96k", 96000.0, [] (double fs)
                        { return noise (2, 6.0, fs, 0.05, 4); } },
        ReferenceCase { "loud/quiet at 44.1k", 44100.0, loudQuietSequence },
        ReferenceCase { "loud/quiet at 48k", 48000.0, loudQuietSequence },
        ReferenceCase { "loud/quiet at 96k", 96000.0, loudQuietSequence }),
    [] (const auto& testInfo)
    {
        auto name = juce::String (testInfo.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        return name.toStdString();
    });

TEST (LoudnessMeter, MonoReadsThreeDecibelsAboveTheStandardsSingleChannel)
{
    const auto signal = noise (1, 5.0, 48000.0, 0.3, 9);
    const auto ours = measure (signal, 48000.0, 1, 4800);
    Ebur128Reference reference (1, 48000.0);
    reference.add (signal, 0, signal.getNumSamples());
    EXPECT_NEAR (ours.integrated() - reference.integrated(), 10.0 * std::log10 (2.0), 0.02);
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/Annex2TruePeak.h"
#include "support/EngineHelpers.h"
#include "support/Rates.h"
#include "support/ReferenceTruePeak.h"
#include "support/Signals.h"
#include "support/SyntheticSong.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr int latency48k = 91;

/** Runs both channels of the input through the limiter; returns channel 0's output. */
std::vector<float> limit (TruePeakLimiter& limiter, const std::vector<float>& input)
{
    std::vector<float> out (input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        float other = 0.0f;
        limiter.process (input[i], input[i], out[i], other);
        EXPECT_EQ (other, out[i]) << "the gain is linked";
    }
    return out;
}

TruePeakLimiter preparedLimiter (double sampleRate)
{
    TruePeakLimiter limiter;
    limiter.prepare (sampleRate, limiterLookaheadSamples (sampleRate));
    return limiter;
}
} // namespace

TEST (Limiter, LookaheadAndLatencyFollowTheSampleRate)
{
    // The limiter's latency is the lookahead plus the 19 samples the true-peak window looks
    // beyond a segment's first sample; the engine's adds the saturation's, whose harmonics come
    // back from four times the rate up to 50 kHz, from twice it up to 100 kHz.
    const struct
    {
        double sampleRate;
        int lookahead, limiter, saturation, latency;
    } cases[] = { { 48000.0, 72, 91, 39, 130 }, { 44100.0, 66, 85, 39, 124 }, { 8000.0, 12, 31, 39, 70 }, { 4000.0, 8, 27, 39, 66 }, { 96000.0, 144, 163, 33, 196 }, { 192000.0, 288, 307, 0, 307 } };

    for (const auto& c : cases)
    {
        Engine engine;
        engine.prepare (c.sampleRate, 512, 2);
        EXPECT_EQ (engine.lookaheadSamples(), c.lookahead) << c.sampleRate;
        EXPECT_EQ (limiterLatency (c.lookahead), c.limiter) << c.sampleRate;
        EXPECT_EQ (Saturation::delayFor (c.sampleRate), c.saturation) << c.sampleRate;
        EXPECT_EQ (engine.getLatencySamples(), c.latency) << c.sampleRate;
        EXPECT_EQ (latencySamples (c.sampleRate), c.latency) << c.sampleRate;
    }
}

TEST (Limiter, SpikeOnAConstantRampsDownAndRecovers)
{
    auto limiter = preparedLimiter (48000.0);
    constexpr int spike = 2000;
    std::vector<float> input (4000, 0.5f);
    input[spike] = 2.0f;
    const auto out = limit (limiter, input);

    const int at = spike + latency48k;
    // the spike leaves at the detector's aim, the gain having ramped down over the lookahead
    EXPECT_FLOAT_EQ (out[at], TruePeakLimiter::detectorCeiling);
    EXPECT_FLOAT_EQ (out[at - 74], 0.5f);
    EXPECT_NEAR (out[at - 72], 0.4963f, 5e-5);
    EXPECT_NEAR (out[at - 36], 0.3554f, 5e-5);
    EXPECT_NEAR (out[at - 1], 0.2183f, 5e-5);
    EXPECT_NEAR (out[at + 1], 0.2181f, 5e-5);
    EXPECT_NEAR (out[at + 200], 0.2299f, 5e-5);
}

TEST (Limiter, SilenceAndConstantsPassDelayedAndUntouched)
{
    auto limiter = preparedLimiter (48000.0);
    const auto silent = limit (limiter, std::vector<float> (1000, 0.0f));
    EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float x)
                              { return x == 0.0f; }));
    EXPECT_EQ (limiter.currentGain(), 1.0f);

    limiter.reset();
    const auto constant = limit (limiter, std::vector<float> (1000, 0.5f));
    for (size_t i = 0; i < constant.size(); ++i)
        ASSERT_EQ (constant[i], i < latency48k ? 0.0f : 0.5f) << "sample " << i;
}

TEST (Limiter, FirstLatencySamplesAfterPrepareAreSilentEvenWhenLoud)
{
    auto limiter = preparedLimiter (48000.0);
    const auto out = limit (limiter, std::vector<float> (200, 1.0f));
    for (int i = 0; i < latency48k; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << "sample " << i;
    EXPECT_NE (out[latency48k], 0.0f);
}

TEST (Limiter, FullScaleSineSettlesJustUnderTheCeiling)
{
    auto limiter = preparedLimiter (48000.0);
    const auto in = sine (1, 2.0, 48000.0, 997.0, 1.0);
    std::vector<float> input (in.getReadPointer (0), in.getReadPointer (0) + in.getNumSamples());
    const auto out = limit (limiter, input);

    // the last second, once the release has settled, at the detector's aim
    juce::AudioBuffer<float> settled (1, 48000);
    settled.copyFrom (0, 0, out.data() + 48000, 48000);
    EXPECT_NEAR (settled.getMagnitude (0, 0, 48000), TruePeakLimiter::detectorCeiling, 0.001);
    EXPECT_NEAR (truePeakDb (settled, 0, -1), 20.0 * std::log10 (TruePeakLimiter::detectorCeiling), 0.01);
}

TEST (Limiter, SinesDrivenTwelveDecibelsInStayUnderMinusOneDbtp)
{
    // The output's true peak by an independent reference, for tones from 1 kHz to 0.45 of the
    // rate, including those whose peaks fall between the interpolated points.
    const ReferenceTruePeak reference;
    const double drive = TruePeakLimiter::ceiling * std::pow (10.0, 12.0 / 20.0);
    for (double rate : hostRates)
        for (double fraction : { 1000.0 / 44100.0, 0.1, 1.0 / 6.0, 0.25, 0.3, 0.4, 0.43, 0.45 })
            for (double phase : { 0.3, 0.785 })
            {
                auto limiter = preparedLimiter (rate);
                const auto in = fadedSine (1, 0.1, rate, fraction * rate, drive, phase);
                const auto out = limit (limiter, std::vector<float> (in.getReadPointer (0), in.getReadPointer (0) + in.getNumSamples()));
                juce::AudioBuffer<float> limited (1, (int) out.size());
                limited.copyFrom (0, 0, out.data(), (int) out.size());
                EXPECT_LE (reference.peakDb (limited), -1.0) << rate << " Hz, " << fraction << " of it, phase " << phase;
                EXPECT_GT (reference.peakDb (limited), -1.3) << "and not much lower";
            }
}

TEST (Limiter, CounterCrossesTwoToTheThirtyOneUnchanged)
{
    // Both start with silence, which leaves the limiter in its reset state, so from then on
    // a limiter whose counter starts just below 2^31 must behave exactly like a fresh one.
    auto fresh = preparedLimiter (48000.0);
    auto late = preparedLimiter (48000.0);
    late.reset ((std::int64_t) std::numeric_limits<std::int32_t>::max() - 500);

    std::vector<float> input (200, 0.0f);
    const auto loud = noise (1, 0.1, 48000.0, 2.0, 5);
    input.insert (input.end(), loud.getReadPointer (0), loud.getReadPointer (0) + loud.getNumSamples());

    const auto a = limit (fresh, input);
    const auto b = limit (late, input);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "sample " << i;
    EXPECT_LT (fresh.currentGain(), 0.9f) << "the noise was limited";
}

TEST (Limiter, NeverExceedsTheCeiling)
{
    auto limiter = preparedLimiter (44100.0);
    const auto loud = noise (1, 1.0, 44100.0, 8.0, 11);
    std::vector<float> input (loud.getReadPointer (0), loud.getReadPointer (0) + loud.getNumSamples());
    for (float x : limit (limiter, input))
        ASSERT_LE (std::abs (x), TruePeakLimiter::ceiling);
}

TEST (Limiter, RunsOfAnyLengthLimitLikeOneSampleAtATime)
{
    // Different channels, so that the linked gain and each channel's peaks both matter.
    const auto loud = noise (2, 0.5, 48000.0, 2.0, 21);
    const int n = loud.getNumSamples();

    auto bySample = preparedLimiter (48000.0);
    std::vector<float> expected0 ((size_t) n), expected1 ((size_t) n);
    for (int i = 0; i < n; ++i)
        bySample.process (loud.getSample (0, i), loud.getSample (1, i), expected0[(size_t) i], expected1[(size_t) i]);

    auto byRun = preparedLimiter (48000.0);
    std::vector<float> out0 (loud.getReadPointer (0), loud.getReadPointer (0) + n), out1 (loud.getReadPointer (1), loud.getReadPointer (1) + n);
    const int runs[] = { 1, 5, 64, 65, 130, 7, 300 };
    for (int start = 0, k = 0; start < n; ++k)
    {
        const int length = std::min (runs[k % 7], n - start);
        byRun.process (out0.data() + start, out1.data() + start, length);
        start += length;
    }

    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (out0[(size_t) i], expected0[(size_t) i]) << "sample " << i;
        ASSERT_EQ (out1[(size_t) i], expected1[(size_t) i]) << "sample " << i;
    }
    EXPECT_LT (byRun.currentGain(), 0.9f) << "the noise was limited";
}

namespace
{
/** What a track may start with at its very first sample. */
juce::AudioBuffer<float> loudStart (const std::string& kind, double rate, int length)
{
    if (kind == "click")
        return makeBuffer (2, length, [] (int, int i)
                           { return i == 0 ? 1.0f : 0.0f; });
    if (kind == "square")
    {
        const double period = rate / 441.0;
        return makeBuffer (2, length, [=] (int, int i)
                           { return std::fmod (i, period) < period / 2.0 ? 1.0f : -1.0f; });
    }
    // the song's loud chorus from its downbeat, peaking at full scale
    const auto song = syntheticSong (rate, 24.0 + (double) length / rate);
    auto chorus = makeBuffer (2, length, [&] (int ch, int i)
                              { return song.getSample (ch, (int) std::lround (24.0 * rate) + i); });
    chorus.applyGain (1.0f / chorus.getMagnitude (0, length));
    return chorus;
}

/** The buffer after silence, as a meter that was listening before it started reads it. */
juce::AudioBuffer<float> afterSilence (const juce::AudioBuffer<float>& audio, int silence)
{
    juce::AudioBuffer<float> padded (audio.getNumChannels(), silence + audio.getNumSamples());
    padded.clear();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        padded.copyFrom (ch, silence, audio, ch, 0, audio.getNumSamples());
    return padded;
}
} // namespace

TEST (Limiter, HoldsTheCeilingFromTheFirstSample)
{
    // A track that is loud from its first sample, met by a fresh engine, by one the host reset
    // in the middle of a stream and by one prepared again there, with the make-up gain of a
    // learned track already in place, as when a host exports or plenth-master masters.
    const ReferenceTruePeak ideal;
    const int blockSizes[] = { 512, 1, 37, 4096 };
    const struct
    {
        const char* name;
        Params params;
    } settings[] = { { "Club, Water at its top", { topWater, 2, 0.0f, true } }, { "Balanced 100 %", { 1.0f, 1, 0.0f, true } } };
    int caseIndex = 0;
    double worstIdealDb = -100.0;

    for (const char* kind : { "click", "square", "song" })
        for (const char* start : { "fresh", "reset", "prepare" })
            for (const auto& setting : settings)
                for (double rate : { 44100.0, 48000.0, 96000.0 })
                {
                    const int block = blockSizes[caseIndex++ % 4];
                    const std::string where = std::string (kind) + " after " + start + ", " + setting.name + ", "
                                              + rateName (rate) + ", blocks of " + std::to_string (block);
                    PreparedEngine engine (rate);
                    engine.restore ({ -16.0, 2.0, 30.0 });
                    if (std::string (start) != "fresh")
                    {
                        auto before = loudStart ("song", rate, (int) (0.2 * rate));
                        play (engine, before, setting.params, false, block);
                        if (std::string (start) == "reset")
                            engine.reset();
                        else
                            engine.prepare (rate, 512, 2);
                    }

                    auto out = loudStart (kind, rate, (int) (0.15 * rate));
                    play (engine, out, setting.params, false, block);

                    const double peak = out.getMagnitude (0, out.getNumSamples());
                    EXPECT_LE (peak, TruePeakLimiter::ceiling) << where;
                    EXPECT_GT (peak, 0.7) << where << ": the signal came through";
                    EXPECT_LE (engine.display().readouts().truePeakMax, -1.0) << where;
                    EXPECT_LE (Annex2TruePeak::peakDb (out), -1.0) << where;
                    const double idealDb = ideal.peakDb (afterSilence (out, ReferenceTruePeak::half));
                    EXPECT_LE (idealDb, -1.0) << where;
                    worstIdealDb = std::max (worstIdealDb, idealDb);
                }
    std::cout << "[ MEASURED ] the highest true peak by the 16x reference: " << worstIdealDb << " dBTP" << std::endl;
}

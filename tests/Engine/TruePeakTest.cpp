// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/Rates.h"
#include "support/ReferenceTruePeak.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

using namespace plenth;
using namespace plenth::test;

namespace
{
double toDb (double linear) { return 20.0 * std::log10 (linear); }

/** The output meter's hold after one pass over the buffer. */
double holdDbOf (const juce::AudioBuffer<float>& b)
{
    TruePeakMeter meter;
    meter.reset();
    meter.process (b.getArrayOfReadPointers(), b.getNumChannels(), b.getNumSamples());
    return meter.holdDb();
}

/** EBU Tech 3341 cases 20 to 23: an 8 kHz sine at half scale holding one full-scale period of
    12 kHz, made at 192 kHz, band-limited and taken to 48 kHz from one of four offsets, so that
    the burst's peak falls anywhere between two samples. Its true peak is 0 dBTP. */
juce::AudioBuffer<float> burstInTone (int offset)
{
    constexpr int factor = 4, baseRate = 48000;
    constexpr int basePeriod = 6 * factor, burstPeriod = 4 * factor; // at 192 kHz
    const int length = baseRate * factor;                            // one second
    const int burstAt = (length / 2 / basePeriod) * basePeriod;      // an upward zero crossing
    std::vector<double> high ((size_t) length);
    for (int i = 0, basePhase = 0; i < length; ++i)
    {
        const bool inBurst = i >= burstAt && i < burstAt + burstPeriod;
        high[(size_t) i] = inBurst ? std::sin (twoPi * (i - burstAt) / burstPeriod)
                                   : 0.5 * std::sin (twoPi * (basePhase++) / basePeriod);
    }
    const int fade = 10 * factor * baseRate / 1000;
    for (int i = 0; i < fade; ++i)
    {
        high[(size_t) i] *= (double) i / fade;
        high[(size_t) (length - 1 - i)] *= (double) i / fade;
    }

    // anti-alias low-pass at 24 kHz: a Blackman-windowed sinc of 1023 taps
    constexpr int taps = 1023;
    std::vector<double> h (taps);
    double sum = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        const double m = k - (taps - 1) / 2.0;
        const double sinc = m == 0.0 ? 1.0 : std::sin (std::numbers::pi * m / factor) / (std::numbers::pi * m / factor);
        const double w = 0.42 - 0.5 * std::cos (twoPi * k / (taps - 1)) + 0.08 * std::cos (2.0 * twoPi * k / (taps - 1));
        sum += h[(size_t) k] = sinc * w;
    }
    return makeBuffer (2, length / factor - 1, [&] (int, int i)
                       {
                           const int centre = i * factor + offset;
                           double y = 0.0;
                           for (int k = 0; k < taps; ++k)
                               if (const int at = centre + k - (taps - 1) / 2; at >= 0 && at < length)
                                   y += h[(size_t) k] * high[(size_t) at];
                           return (float) (y / sum); });
}
} // namespace

TEST (TruePeakTaps, PhasesAreMirroredUnityGainDelaysFlatToTwentyKilohertz)
{
    const auto& taps = tpTaps();
    for (size_t j = 0; j < (size_t) tpTapCount; ++j)
    {
        EXPECT_EQ (taps[2][j], taps[0][tpTapCount - 1 - j]) << "tap " << j;
        EXPECT_EQ (taps[1][j], taps[1][tpTapCount - 1 - j]) << "tap " << j;
    }

    // Each phase p must act as a delay of -(p + 1) / 4 sample on every frequency up to 20 kHz
    // at 44.1 kHz: within 0.03 dB of the ideal response, magnitude and phase together.
    for (int p = 0; p < tpPhases; ++p)
    {
        EXPECT_NEAR (std::accumulate (taps[(size_t) p].begin(), taps[(size_t) p].end(), 0.0), 1.0, 1e-6);
        const double d = (p + 1) / 4.0;
        for (double f = 0.0; f <= 20000.0 / 44100.0; f += 0.001)
        {
            std::complex<double> response = 0.0;
            for (int j = 0; j < tpTapCount; ++j)
                response += (double) taps[(size_t) p][(size_t) j] * std::polar (1.0, twoPi * f * (j - tpCentre));
            const double error = std::abs (response - std::polar (1.0, twoPi * f * d));
            ASSERT_LT (error, 0.0035) << "phase " << p << " at " << f << " of the sample rate";
        }
    }
}

TEST (TruePeakDb, EdgeCases)
{
    // a quarter-rate sine at 45 degrees: every sample is +-0.7071, the real peak 0 dBTP
    const auto quarterRate = sine (2, 0.1, 48000.0, 12000.0, 1.0, std::numbers::pi / 4.0);
    EXPECT_NEAR (toDb (quarterRate.getMagnitude (0, quarterRate.getNumSamples())), -3.01, 0.01);
    EXPECT_NEAR (truePeakDb (quarterRate, 0, -1), 0.0, 0.02);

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
    const auto b = makeBuffer (2, 200, [] (int, int i)
                               { return i == 150 ? 0.8f : 0.1f; });
    EXPECT_NEAR (truePeakDb (b, 100, -1), toDb (0.8), 0.5);
    EXPECT_NEAR (truePeakDb (b, 100, 10000), truePeakDb (b, 100, -1), 1e-12) << "num past the end means to the end";
    EXPECT_NEAR (truePeakDb (b, 0, 100), -20.0, 0.01);

    // shorter than the interpolation window: only the sample peaks count
    const auto shortOne = makeBuffer (1, tpTapCount - 1, [] (int, int i)
                                      { return i % 2 == 0 ? 0.5f : -0.5f; });
    EXPECT_NEAR (truePeakDb (shortOne, 0, -1), -6.02, 0.005);
}

TEST (TruePeakDb, AgreesWithAnIndependentReferenceOnSinesUpToNearNyquist)
{
    // Frequencies that put peaks between the interpolated points (a sixth and a quarter of
    // the rate) and near the top of the band, each at phases that keep samples off the peak.
    const ReferenceTruePeak reference;
    for (double rate : hostRates)
        for (double fraction : { 1000.0 / 44100.0, 0.1, 1.0 / 6.0, 0.25, 0.3, 0.4, 0.43, 0.45 })
            for (double phase : { 0.1, 0.5, 0.785, 1.3 })
            {
                const auto s = fadedSine (1, std::max (0.05, 2400.0 / rate), rate, fraction * rate, 0.7, phase); // as long as the reference needs
                const double expected = reference.peakDb (s);
                EXPECT_NEAR (truePeakDb (s, 0, -1), expected, 0.1) << rate << " Hz, " << fraction << " of it, phase " << phase;
                EXPECT_NEAR (holdDbOf (s), expected, 0.1) << rate << " Hz, " << fraction << " of it, phase " << phase;
            }
}

TEST (TruePeakDb, PassesTheEbuTruePeakCases)
{
    // EBU Tech 3341, cases 15 to 23; the document allows +0.2 / -0.4 dB
    struct Case
    {
        int number;
        juce::AudioBuffer<float> signal;
        double expectedDb;
    };
    const double degree = std::numbers::pi / 180.0;
    const Case cases[] = {
        { 15, fadedSine (2, 1.0, 48000.0, 12000.0, 0.5, 0.0), -6.0 },
        { 16, fadedSine (2, 1.0, 48000.0, 12000.0, 0.5, 45.0 * degree), -6.0 },
        { 17, fadedSine (2, 1.0, 48000.0, 8000.0, 0.5, 60.0 * degree), -6.0 },
        { 18, fadedSine (2, 1.0, 48000.0, 6000.0, 0.5, 67.5 * degree), -6.0 },
        { 19, fadedSine (2, 1.0, 48000.0, 12000.0, 1.41, 45.0 * degree), 3.0 },
        { 20, burstInTone (0), 0.0 },
        { 21, burstInTone (1), 0.0 },
        { 22, burstInTone (2), 0.0 },
        { 23, burstInTone (3), 0.0 },
    };
    for (const auto& c : cases)
    {
        for (double measured : { truePeakDb (c.signal, 0, -1), holdDbOf (c.signal) })
        {
            EXPECT_LE (measured, c.expectedDb + 0.2) << "case " << c.number;
            EXPECT_GE (measured, c.expectedDb - 0.4) << "case " << c.number;
        }
        EXPECT_NEAR (truePeakDb (c.signal, 0, -1), holdDbOf (c.signal), 1e-4) << "case " << c.number << ": the meters agree";
    }
}

TEST (TruePeakWindow, PeaksAreTheScalarSegmentPeaksWithinTheRunBound)
{
    // Noise in one channel and a near-Nyquist sine in the other, taken in runs of lengths
    // that end both on and off the kernel's vector width: every peak is bit for bit the
    // scalar segmentPeak of either channel's window, and never above the run's bound.
    const auto left = noise (1, 0.05, 48000.0, 0.9, 7);
    const auto right = sine (1, 0.05, 48000.0, 21000.0, 0.8, 0.3);
    const int length = left.getNumSamples();
    std::vector<float> paddedLeft (tpTapCount, 0.0f), paddedRight (tpTapCount, 0.0f); // the window starts silent
    paddedLeft.insert (paddedLeft.end(), left.getReadPointer (0), left.getReadPointer (0) + length);
    paddedRight.insert (paddedRight.end(), right.getReadPointer (0), right.getReadPointer (0) + length);

    TruePeakWindow window;
    window.reset();
    const int runLengths[] = { 1, 7, 8, 9, 63, TruePeakWindow::maxRun };
    for (int start = 0, run = 0; start < length; ++run)
    {
        const int n = std::min (runLengths[(size_t) run % std::size (runLengths)], length - start);
        window.take (left.getReadPointer (0, start), right.getReadPointer (0, start), n);
        window.interpolate();
        float largest = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // new sample s's window starts at padded index s + 1
            const size_t w = (size_t) (start + i + 1);
            const float expected = std::max (segmentPeak<float> (paddedLeft.data() + w), segmentPeak<float> (paddedRight.data() + w));
            ASSERT_EQ (window.peak (i), expected) << "sample " << start + i << ", run of " << n;
            largest = std::max (largest, expected);
        }
        EXPECT_TRUE (window.mayExceed (std::nextafter (largest, 0.0f))) << "run at " << start;
        start += n;
    }
}

TEST (TruePeakWindow, EveryInstructionSetGivesTheScalarPeaks)
{
    // Each version this processor can run, forced, over runs that end on and off the vector
    // width: the peaks are the scalar segment peaks bit for bit.
    const auto signal = noise (1, 0.01, 48000.0, 0.9, 3);
    const float* x = signal.getReadPointer (0) + tpTapCount; // each window's history is there
    for (int lanes = 2; lanes <= widestLanes(); lanes *= 2)
        for (int n : { 1, 7, 8, 9, TruePeakWindow::maxRun })
        {
            std::vector<float> peaks ((size_t) n, 0.0f);
            tpRunPeaksFor (lanes) (x, n, peaks.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (peaks[(size_t) i], segmentPeak<float> (x + i)) << lanes << " lanes, run of " << n << ", sample " << i;
        }
}

TEST (IntegratedLoudness, MeasuresWholeBuffersAndNeedsFourHundredMilliseconds)
{
    EXPECT_NEAR (integratedLoudness (sine (2, 3.0, 48000.0, 1000.0, 0.1), 48000.0), -19.99, 0.005);
    EXPECT_EQ (integratedLoudness (sine (2, 0.39, 48000.0, 1000.0, 0.1), 48000.0), NoLoudness);
}

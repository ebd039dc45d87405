// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The vector exponential against the C library; the saturation: in the band the curve itself,
// delayed, whatever the chunks; nothing folded back from above the Nyquist frequency; the
// same samples at every vector width this processor has.
#include "Engine/Engine.h"
#include "support/Signals.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace plenth;

namespace
{
constexpr float drive = voicing::saturationDrive;

/** Two channels in one buffer's worth, with the compressor's reductions for each sample. */
struct Frames
{
    std::vector<float> left, right;
    std::vector<double> reductionDb;
};

/** Loud and quiet samples around the ceiling, gain reductions up to 20 dB. */
Frames randomFrames (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.6f, 1.6f);
    std::uniform_real_distribution<double> reduction (0.0, 20.0);
    Frames f { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n), std::vector<double> ((size_t) n) };
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        f.left[i] = sample (random);
        f.right[i] = i % 5 == 0 ? 0.0f : sample (random) * 1.0e-3f; // silence and the quiet part of the curve too
        f.reductionDb[i] = reduction (random);
    }
    return f;
}

/** The frames saturated in chunks of the given lengths, in turn, at a vector width. */
Frames saturated (const Frames& input, double rate, const std::vector<int>& chunks, float amount, int lanes, bool compressing = true)
{
    Saturation saturation;
    saturation.prepare (rate, 512);
    auto f = input;
    const int n = (int) f.left.size();
    for (int start = 0, c = 0; start < n; ++c)
    {
        const int length = std::min (chunks[(size_t) c % chunks.size()], n - start);
        saturation.process (f.left.data() + start, f.right.data() + start, compressing ? f.reductionDb.data() + start : nullptr, length, amount, lanes);
        start += length;
    }
    return f;
}

/** The curve as the formula has it, sample by sample, in double. */
double curve (double x, double reductionDb, double amount)
{
    const double y = x * std::pow (10.0, -reductionDb / 20.0);
    return y + (std::tanh (drive * y) / drive - y) * amount;
}
} // namespace

TEST (VectorMaths, ExponentialIsWithinOneUnitInTheLastPlace)
{
    for (double x = -60.0; x <= 60.0; x += 0.00731)
    {
        // The two lanes get opposite signs, so a result that landed in the wrong lane would fail
        // too.
        const Double2 e = expLanes (Double2 { x, -x });
        const double expected[] = { std::exp (x), std::exp (-x) };
        for (int lane = 0; lane < 2; ++lane)
            ASSERT_LE (std::abs (e[lane] - expected[lane]), std::nextafter (expected[lane], INFINITY) - expected[lane]) << "x " << (lane == 0 ? x : -x);
    }
    EXPECT_EQ (expLanes (Double2 { 0.0, -0.0 })[0], 1.0);
    EXPECT_EQ (expLanes (Double2 { 0.0, -0.0 })[1], 1.0);

    // Inputs beyond the range are held at -708 and 709, which keeps the results finite and above
    // zero; exp (710) would already overflow a double.
    const Double2 clamped = expLanes (Double2 { -1000.0, 1000.0 });
    EXPECT_NEAR (clamped[0], std::exp (-708.0), 1e-15 * std::exp (-708.0));
    EXPECT_NEAR (clamped[1], std::exp (709.0), 1e-15 * std::exp (709.0));
}

TEST (Saturation, InTheBandItIsTheCurveItselfDelayed)
{
    // Tones well inside the band, loud enough to bend, with the compressor's gain moving: at
    // every rate, whatever the oversampling, the output is the formula's, delayFor samples late.
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const int n = (int) (0.2 * rate), delay = Saturation::delayFor (rate);
        Frames input { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n), std::vector<double> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            input.left[(size_t) i] = (float) (0.6 * std::sin (2 * M_PI * 220 * t) + 0.2 * std::sin (2 * M_PI * 1370 * t));
            input.right[(size_t) i] = (float) (0.02 * std::sin (2 * M_PI * 700 * t));
            input.reductionDb[(size_t) i] = 3.0 + 3.0 * std::sin (2 * M_PI * 3 * t);
        }
        const auto out = saturated (input, rate, { 512 }, 0.92f, 2);
        double worst = 0.0;
        for (int i = delay; i < n; ++i)
            for (const auto* channel : { &input.left, &input.right })
            {
                const auto& o = channel == &input.left ? out.left : out.right;
                const double expected = curve ((*channel)[(size_t) (i - delay)], input.reductionDb[(size_t) (i - delay)], 0.92);
                worst = std::max (worst, std::abs (o[(size_t) i] - expected));
            }
        // what is left is the filters' ripple on the harmonics, 0.002 dB of them: -86 dBFS at most
        EXPECT_LT (worst, 5.0e-5) << rate << " Hz, " << Saturation::oversamplingFor (rate) << " times the rate, " << delay << " samples late";
    }
    EXPECT_EQ (Saturation::oversamplingFor (48000.0), 4);
    EXPECT_EQ (Saturation::oversamplingFor (96000.0), 2);
    EXPECT_EQ (Saturation::oversamplingFor (192000.0), 1);
    EXPECT_EQ (Saturation::delayFor (192000.0), 0);
}

TEST (Saturation, FoldsNothingBackIntoTheBand)
{
    // High tones driven hard at the most saturation Water gives: their 3rd and 5th harmonics
    // lie far above the Nyquist frequency and would fold back to unrelated frequencies.
    constexpr double rate = 48000.0;
    constexpr int analysed = 1 << 15;
    for (const double hz : { 9000.0, 13000.0, 17000.0 })
    {
        const int n = analysed + 4096;
        Frames input { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n), std::vector<double> ((size_t) n, 0.0) };
        for (int i = 0; i < n; ++i)
            input.left[(size_t) i] = input.right[(size_t) i] = (float) (0.9 * std::sin (2 * M_PI * hz * i / rate));
        const float amount = voicing::saturationPerWater + voicing::saturationPerOver;
        const auto out = saturated (input, rate, { 512 }, amount, widestLanes(), false);
        const auto a = test::analyseTone (out.left.data() + 4096, analysed, rate, hz);
        EXPECT_LT (a.nonHarmonicDbc, -80.0) << hz << " Hz: the worst at " << a.worstHz << " Hz, " << a.worstDbc << " dBc";
    }
}

TEST (Saturation, AnyChunksAndEveryVectorWidthGiveTheSameSamples)
{
    const int n = 3000;
    for (const double rate : { 48000.0, 96000.0, 192000.0 })
        for (const bool compressing : { false, true })
        {
            const auto input = randomFrames (n, (unsigned) rate);
            const auto whole = saturated (input, rate, { 512 }, 0.35f, 2, compressing);
            ASSERT_NE (whole.left[(size_t) n - 1], input.left[(size_t) n - 1]) << "the samples were shaped";
            for (int lanes = 2; lanes <= widestLanes(); lanes *= 2)
                for (const auto& chunks : std::vector<std::vector<int>> { { 512 }, { 1 }, { 7, 64, 1, 333 }, { 511, 2 } })
                {
                    const auto pieces = saturated (input, rate, chunks, 0.35f, lanes, compressing);
                    ASSERT_EQ (pieces.left, whole.left) << rate << " Hz, " << lanes << " lanes, chunks of " << chunks[0] << "..., compressing " << compressing;
                    ASSERT_EQ (pieces.right, whole.right) << rate << " Hz, " << lanes << " lanes, chunks of " << chunks[0] << "..., compressing " << compressing;
                }
        }
}

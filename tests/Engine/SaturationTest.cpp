// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The vector exponential and tanh against the C library, and the compressor's gains and the
// saturation at every vector width this processor has.
#include "Engine/Engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

using namespace plenth;

namespace
{
// How many representable floats lie between a and b (both finite, same sign or zero).
std::int64_t floatsApart (float a, float b)
{
    const auto ordered = [] (float x)
    {
        // The bits are widened to 64 bits so that the differences taken below cannot overflow.
        const auto bits = (std::int64_t) std::bit_cast<std::int32_t> (x);
        // Negative floats have the sign bit set, so as integers they run the wrong way.
        // Subtracting from the minimum mirrors them: -0.0f becomes 0, the same as 0.0f, and the
        // smallest negative float becomes -1. The count therefore stays right across zero.
        return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits : bits;
    };
    return std::abs (ordered (a) - ordered (b));
}

struct Frames
{
    std::vector<float> left, right;
    std::vector<double> reductionDb;
};

// Loud and quiet samples around the ceiling, gain reductions up to 20 dB, and a guard after
// the samples that must stay untouched.
Frames randomFrames (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.6f, 1.6f);
    std::uniform_real_distribution<double> reduction (0.0, 20.0);
    // The guard value 7.0f lies outside the ±1.6 the samples are drawn from, so a write past
    // sample n shows. The reductions have exactly n entries and no guard.
    Frames f { std::vector<float> ((size_t) n + 16, 7.0f), std::vector<float> ((size_t) n + 16, 7.0f), std::vector<double> ((size_t) n) };
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        f.left[i] = sample (random);
        f.right[i] = i % 5 == 0 ? 0.0f : sample (random) * 1.0e-3f; // silence and the series range too
        f.reductionDb[i] = reduction (random);
    }
    return f;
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

TEST (VectorMaths, TanhRoundedToFloatIsWithinTheLastBitOfTanh)
{
    // The picked values sit on and close to either side of 0.001 and 20, points the sweep below
    // could step over, and add signed zeros and inputs far outside the sweep.
    std::vector<float> xs { 0.0f, -0.0f, 1.0e-30f, 1.0e-3f, -1.0e-3f, 0.99e-3f, 1.01e-3f, 20.0f, -20.0f, 20.01f, 40.0f, -1.0e6f };
    for (float x = -25.0f; x <= 25.0f; x += 0.000237f)
        xs.push_back (x);

    for (float x : xs)
    {
        const float ours = (float) tanhLanes (Double2 { x, 0.0 })[0];
        const float reference = (float) std::tanh ((double) x);
        ASSERT_LE (floatsApart (ours, reference), 1) << "x " << x << ": " << ours << " against " << reference;
    }
    // tanh (30) differs from 1 by about 2e-26, far less than a double can hold, so exact equality
    // is right here.
    EXPECT_EQ (tanhLanes (Double2 { 30.0, -30.0 })[0], 1.0);
    EXPECT_EQ (tanhLanes (Double2 { 30.0, -30.0 })[1], -1.0);
}

TEST (Saturation, FollowsTheFormulaWithTheCompressorsGain)
{
    constexpr float amount = 0.6f, drive = 1.4f;
    // 303 leaves a remainder of 1, 3 and 7 samples at 2, 4 and 8 lanes, so the tail is exercised
    // at each of these widths.
    constexpr int n = 303; // not a whole number of vectors
    const auto input = randomFrames (n, 3);

    for (int lanes = 2; lanes <= widestLanes(); lanes *= 2)
    {
        // The call works in place, so each width starts from a fresh copy and the expected values
        // are taken from the untouched input.
        auto f = input;
        compressAndSaturate (f.left.data(), f.right.data(), f.reductionDb.data(), n, amount, lanes);

        // The drive is not an argument of the call, so the 1.4 here has to match the engine's own.
        // For y = 0.5: tanh (0.7) / 1.4 is 0.432, and moving 0.6 of the way there from 0.5 gives
        // 0.459.
        const auto expected = [&] (float x, size_t i)
        {
            const float y = x * (float) std::pow (10.0, -input.reductionDb[i] / 20.0);
            return y + ((float) std::tanh ((double) (drive * y)) / drive - y) * amount;
        };
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            ASSERT_NEAR (f.left[i], expected (input.left[i], i), 2.0e-7f) << lanes << " lanes, sample " << i;
            // The right channel is a thousand times quieter, so its tolerance is a thousand times
            // tighter.
            ASSERT_NEAR (f.right[i], expected (input.right[i], i), 2.0e-10f) << lanes << " lanes, sample " << i;
        }
        EXPECT_EQ (f.right[(size_t) n], 7.0f) << "the guard after the samples";
    }
}

TEST (Saturation, EveryVectorWidthGivesTheSameSamples)
{
    if (widestLanes() < 4)
        GTEST_SKIP() << "this processor has only two-lane vectors";

    for (int lanes = 4; lanes <= widestLanes(); lanes *= 2)
        for (int n : { 1, 3, 7, 8, 9, 17, 64, 515 })
            for (bool compressing : { false, true })
            {
                const auto input = randomFrames (n, (unsigned) n);
                auto narrow = input, wide = input;
                compressAndSaturate (narrow.left.data(), narrow.right.data(), compressing ? narrow.reductionDb.data() : nullptr, n, 0.35f, 2);
                compressAndSaturate (wide.left.data(), wide.right.data(), compressing ? wide.reductionDb.data() : nullptr, n, 0.35f, lanes);

                // Whole vectors are compared, so the 16 guard values after the samples have to
                // match as well.
                ASSERT_EQ (wide.left, narrow.left) << lanes << " lanes, " << n << " samples, compressing " << compressing;
                ASSERT_EQ (wide.right, narrow.right) << lanes << " lanes, " << n << " samples, compressing " << compressing;
                ASSERT_EQ (narrow.left[(size_t) n], 7.0f) << "the guard after the samples";
                // Without this, two calls that did nothing would pass as equal. It reads the left
                // channel because the first right sample is 0.
                ASSERT_NE (narrow.left[0], input.left[0]) << "the samples were shaped";
            }
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The compressor's static curve (a soft knee that meets the straight line without a step or a
// kink), its ratio on a sine and its attack and release times.
#include "Engine/Compressor.h"
#include "Engine/Voicing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plenth;

namespace
{
constexpr double rate = 48000.0;
constexpr double thresholdLufs = -20.0;

/** A compressor at thresholdLufs removing `slope` of the overshoot. */
Compressor compressorWith (double slope)
{
    Compressor c;
    c.prepare (rate);
    c.setThreshold (thresholdLufs, slope);
    return c;
}

/** Runs `seconds` of a constant sample pair; returns the last reduction in dB. */
double hold (Compressor& c, float x, double seconds)
{
    double reduction = 0.0;
    for (int i = 0; i < (int) (seconds * rate); ++i)
        reduction = c.track (x, -x);
    return reduction;
}

/** The settled reduction of a constant level overDb above the threshold, as the detector
    reads it (the detector adds 3 dB to a mean square, so a sine reads its peak). */
double settledReduction (double overDb, double slope)
{
    auto c = compressorWith (slope);
    const auto x = (float) std::pow (10.0, (overDb + thresholdLufs - voicing::compressorLevelOffsetDb) / 20.0);
    return hold (c, x, 3.0);
}

/** The mean reduction over the last half second of `seconds` of a 1 kHz sine. */
double sineReduction (Compressor& c, double peakDb, double seconds)
{
    const auto amplitude = std::pow (10.0, peakDb / 20.0);
    const int n = (int) (seconds * rate), tail = (int) (0.5 * rate);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const auto y = (float) (amplitude * std::sin (2.0 * M_PI * 1000.0 * i / rate));
        const double r = c.track (y, y);
        if (i >= n - tail)
            sum += r;
    }
    return sum / tail;
}
} // namespace

TEST (Compressor, TheKneeMeetsSilenceAndTheLineWithoutAStepOrAKink)
{
    const double h = voicing::compressorKneeHalfWidthDb;
    for (double slope : { 0.375, 0.6, 0.75 })
    {
        constexpr double e = 0.01; // dB either side of an edge
        EXPECT_LT (settledReduction (-h - e, slope), 1e-9) << "nothing below the knee";
        EXPECT_LT (settledReduction (-h + e, slope), slope * e) << "the knee starts from nothing";

        const double below = settledReduction (h - e, slope), above = settledReduction (h + e, slope);
        EXPECT_NEAR (above - below, 2.0 * e * slope, 1e-4) << "no step at the upper edge, and the line's slope on both sides";
        EXPECT_NEAR (above, (h + e) * slope, 1e-4) << "above the knee, the straight line";

        // across the knee the curve rises without a jump anywhere
        double previous = 0.0;
        for (double over = -h; over <= h; over += 0.25)
        {
            const double r = settledReduction (over, slope);
            EXPECT_GE (r, previous - 1e-9) << over;
            EXPECT_LT (r - previous, 0.25 * slope + 1e-6) << over;
            previous = r;
        }
    }
}

TEST (Compressor, AboveTheKneeASineKeepsTheRatio)
{
    for (double slope : { 0.375, 0.6 }) // 1.6:1 and 2.5:1
    {
        // two sines 8 and 18 dB over the threshold: 10 dB more in, 10 (1 - slope) dB more out
        auto quieter = compressorWith (slope);
        auto louder = compressorWith (slope);
        const double r1 = sineReduction (quieter, thresholdLufs + 8.0, 3.0);
        const double r2 = sineReduction (louder, thresholdLufs + 18.0, 3.0);
        const double outputRise = 10.0 - (r2 - r1);
        EXPECT_NEAR (10.0 / outputRise, 1.0 / (1.0 - slope), 0.02 / (1.0 - slope)) << "slope " << slope;
    }
}

TEST (Compressor, AttackAndReleaseFollowTheirTimeConstants)
{
    auto c = compressorWith (0.6);
    const auto loud = (float) std::pow (10.0, (thresholdLufs + 20.0) / 20.0);

    // Once the level detector has settled (10 ms time constant), the reduction closes the
    // remaining gap to its target by 1 - 1/e in one attack time.
    const double target = settledReduction (20.0 + voicing::compressorLevelOffsetDb, 0.6);
    const double atStart = hold (c, loud, 0.15);
    const double oneAttackLater = hold (c, loud, voicing::compressorAttackSeconds);
    EXPECT_NEAR ((target - oneAttackLater) / (target - atStart), std::exp (-1.0), 0.005);

    // In silence, once the detector has fallen under the knee, it lets go by 1/e in one
    // release time.
    hold (c, loud, 1.0);
    const double released = hold (c, 0.0f, 0.1);
    const double oneReleaseLater = hold (c, 0.0f, voicing::compressorReleaseSeconds);
    EXPECT_GT (released, 1.0);
    EXPECT_NEAR (oneReleaseLater / released, std::exp (-1.0), 0.001);
}

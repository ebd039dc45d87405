// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"

#include <gtest/gtest.h>

using namespace plenth;

namespace
{
// The sections run in series, so their gains multiply and their decibels add.
double responseDb (const Tone& tone, double hz, double sampleRate)
{
    double db = 0.0;
    for (int s = 0; s < Tone::numSections; ++s)
        db += tone.section (s).magnitudeDb (hz, sampleRate);
    return db;
}

Tone designed (float water, float sun, double sampleRate = 48000.0)
{
    Tone tone;
    tone.prepare (sampleRate);
    tone.update (water, sun);
    return tone;
}

// The comparison is exact on purpose: a redesign for even a tiny move has to show as a difference.
bool sameCoefficients (const BiquadCoefficients& a, const BiquadCoefficients& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}
} // namespace

TEST (Tone, MagnitudeResponsesAt48k)
{
    // At full Water, Sun tilts the response about its middle setting: at 18 kHz from 1.49 dB up to
    // 3.98 or down to -0.99, at 60 Hz the other way, from 0.63 to -0.62 or 1.88. The rows without
    // Water use different Sun values, yet show only the high-pass.
    const struct
    {
        float water, sun;
        double hz, expectedDb;
    } cases[] = {
        { 0.0f, 0.0f, 22.0, -6.02 },
        { 0.0f, 0.7f, 11.0, -24.61 },
        { 0.0f, -1.0f, 60.0, -0.16 },
        { 1.0f, 0.0f, 300.0, -1.19 },
        { 1.0f, 0.0f, 60.0, 0.63 },
        { 1.0f, 0.0f, 9000.0, 0.75 },
        { 1.0f, 0.0f, 18000.0, 1.49 },
        { 1.0f, 1.0f, 18000.0, 3.98 },
        { 1.0f, 1.0f, 60.0, -0.62 },
        { 1.0f, -1.0f, 18000.0, -0.99 },
        { 1.0f, -1.0f, 60.0, 1.88 },
    };
    for (const auto& c : cases)
    {
        const auto tone = designed (c.water, c.sun);
        EXPECT_NEAR (responseDb (tone, c.hz, 48000.0), c.expectedDb, 0.01)
            << "water " << c.water << ", sun " << c.sun << ", at " << c.hz << " Hz";
    }

    // without Water only the subsonic high-pass acts: flat to two decimals from 90 Hz up
    const auto dry = designed (0.0f, 0.3f);
    for (double hz = 90.0; hz < 24000.0; hz *= 1.1)
        EXPECT_NEAR (responseDb (dry, hz, 48000.0), 0.0, 0.035) << hz << " Hz";
}

TEST (Tone, RedesignsOnlyForMovesOfTwoThousandthsOrAfterReset)
{
    auto tone = designed (1.0f, 0.0f);
    // This is a copy, not a reference, so the updates below cannot change what they are compared
    // with.
    const BiquadCoefficients atZero = tone.section (4);

    tone.update (1.0f, 0.001f);
    EXPECT_TRUE (sameCoefficients (tone.section (4), atZero)) << "0.001 is below the threshold";
    // This is only 0.001 from the previous call but 0.002 from the last design, so the move is
    // measured from the design and small steps add up.
    tone.update (1.0f, 0.002f);
    EXPECT_FALSE (sameCoefficients (tone.section (4), atZero)) << "0.002 redesigns";

    auto resetTone = designed (1.0f, 0.0f);
    resetTone.update (1.0f, 0.001f);
    // Without the reset, the repeated 0.001 would again be too small a move and the old design
    // would stay.
    resetTone.reset();
    resetTone.update (1.0f, 0.001f);
    EXPECT_FALSE (sameCoefficients (resetTone.section (4), atZero)) << "reset forces a new design";
}

TEST (Tone, HighShelfStaysBelowNyquistAtLowRates)
{
    // At 18000 Hz half the rate is 9000 Hz, exactly the shelf's usual frequency, so there too it
    // has to move down.
    for (double rate : { 8000.0, 16000.0, 18000.0 })
    {
        const auto tone = designed (1.0f, 1.0f, rate);
        EXPECT_LT (tone.highShelfHz(), rate / 2.0);
        // the shelf still lifts the top of the band and the design is stable
        EXPECT_GT (responseDb (tone, rate * 0.49, rate), 1.0) << rate;
        // a2 is the product of the two poles, so a magnitude of 1 or more would put a pole on or
        // outside the unit circle.
        EXPECT_LT (std::abs (tone.section (4).a2), 1.0) << rate;
    }
    // Half of 22050 is 11025, which leaves room for the shelf at its full 9000 Hz.
    EXPECT_EQ (designed (1.0f, 0.0f, 22050.0).highShelfHz(), 9000.0);
}

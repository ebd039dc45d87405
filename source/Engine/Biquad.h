// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "VectorMaths.h"

namespace plenth
{

//==============================================================================
/** Biquad coefficients, normalised to a0 = 1. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** Magnitude response in dB at frequencyHz. */
    double magnitudeDb (double frequencyHz, double sampleRate) const noexcept;
};

/** Two channels through one biquad: transposed direct form II in double precision, the
    channels in the two lanes of a vector. */
class StereoBiquad
{
public:
    void setCoefficients (const BiquadCoefficients& newCoefficients) noexcept
    {
        c = newCoefficients;
        b0 = c.b0 + Double2 {};
        b1 = c.b1 + Double2 {};
        b2 = c.b2 + Double2 {};
        a1 = c.a1 + Double2 {};
        a2 = c.a2 + Double2 {};
    }
    const BiquadCoefficients& coefficients() const noexcept { return c; }

    /** Filters one sample of each channel. */
    Double2 process (Double2 x) noexcept
    {
        const Double2 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = Double2 {}; }

    Double2 z1 {}, z2 {};

private:
    BiquadCoefficients c;
    // the coefficients again, one copy per lane
    Double2 b0 = { 1.0, 1.0 }, b1 {}, b2 {}, a1 {}, a2 {};
};

} // namespace plenth

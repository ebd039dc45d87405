// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Biquad.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace plenth
{
//==============================================================================
double BiquadCoefficients::magnitudeDb (double frequencyHz, double sampleRate) const noexcept
{
    const auto z = std::polar (1.0, -2.0 * std::numbers::pi * frequencyHz / sampleRate); // z^-1
    const auto h = (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

} // namespace plenth

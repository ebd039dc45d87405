// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace plenth
{

/** Applies the compressor's gains (reductionDb, in dB, or null for none) and the tanh
    saturation (amount 0 to 1) to numSamples of both channels in place, in vectors of `lanes`
    doubles (2, or up to widestLanes()); every width gives the same result bit for bit. */
void compressAndSaturate (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount, int lanes) noexcept;

} // namespace plenth

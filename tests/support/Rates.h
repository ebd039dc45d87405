// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace plenth::test
{

/** The sample rates a host may run the plug-in at, from a telephone line's to the highest a
    studio interface offers. */
constexpr double hostRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };

/** A rate as a test's name shows it: "22050Hz". */
inline std::string rateName (double rate) { return std::to_string ((int) rate) + "Hz"; }

} // namespace plenth::test

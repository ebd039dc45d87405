// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"

#include <memory>
#include <string>

namespace plenth::master
{

/** Plays source at another sample rate, converted by libsoxr at its high quality, a block at
    a time; on failure to set the converter up returns nothing and sets error. */
std::unique_ptr<SampleSource> resampled (std::unique_ptr<SampleSource> source, double sampleRate, std::string& error);

} // namespace plenth::master

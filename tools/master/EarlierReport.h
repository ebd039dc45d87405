// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace plenth::master
{

/** The JSON report an earlier run of this program wrote at path, which --skip-existing adds the
    newly mastered files to; nothing if the file there is not one (not JSON, another program's,
    no list of files). */
std::optional<juce::var> earlierReport (const std::string& path);

} // namespace plenth::master

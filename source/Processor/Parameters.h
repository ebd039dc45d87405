// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../Engine/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace plenth
{

/** Parameter IDs, as hosts store them in their projects: never change them. */
namespace pid
{
    const juce::String water { "pl_water" };
    const juce::String seed { "pl_seed" };
    const juce::String sun { "pl_sun" };
    const juce::String listen { "pl_listen" };
} // namespace pid

/** The four parameters, in the order the host lists them. */
juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout();

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../Engine/Controls.h"
#include "../Engine/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace plenth
{

/** The parameters' IDs, as JUCE takes them. */
namespace pid
{
    const juce::String water { controls::water.id };
    const juce::String seed { controls::seed.id };
    const juce::String sun { controls::sun.id };
    const juce::String listen { controls::listen.id };
    const juce::String match { controls::match.id };
} // namespace pid

/** The parameters, in the order the host lists them. */
juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout();

} // namespace plenth

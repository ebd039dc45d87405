// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Parameters.h"

#include <cmath>

namespace plenth
{
namespace
{
    constexpr int parameterVersion = 1;

    // Halves go to the even neighbour, as juce::roundToInt does.
    juce::String percentText (float value)
    {
        return juce::String (juce::roundToInt (value)) + " %";
    }

    juce::String waterText (float value, int)
    {
        return percentText (value);
    }

    juce::String sunText (float value, int)
    {
        if (std::abs (value) < 0.5f)
            return "Neutral";
        return (value < 0.0f ? "Darker " : "Brighter ") + percentText (std::abs (value));
    }

    juce::String listenText (bool isAfter, int)
    {
        return isAfter ? "After" : "Before";
    }

    juce::StringArray seedChoices()
    {
        juce::StringArray choices;
        for (const auto& s : seeds())
            choices.add (juce::String (s.name) + " (" + juce::String ((int) s.lufs) + " LUFS)");
        return choices;
    }
} // namespace

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    return {
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { pid::water, parameterVersion }, "Water",
                                                     Range (0.0f, 130.0f, 0.1f), 0.0f, "%",
                                                     juce::AudioProcessorParameter::genericParameter, waterText),
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { pid::seed, parameterVersion }, "Seed",
                                                      seedChoices(), 0),
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { pid::sun, parameterVersion }, "Sun",
                                                     Range (-100.0f, 100.0f, 0.1f), 0.0f, juce::String(),
                                                     juce::AudioProcessorParameter::genericParameter, sunText),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { pid::listen, parameterVersion }, "Listen",
                                                    true, juce::String(), listenText),
    };
}

} // namespace plenth

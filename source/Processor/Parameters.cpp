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
        return juce::String (value < 0.0f ? controls::sun.lowEnd : controls::sun.highEnd) + " " + percentText (std::abs (value));
    }

    /** A switch's value as the user reads it: the words of its ends. */
    std::function<juce::String (bool, int)> switchText (const Control& c)
    {
        return [&c] (bool isOn, int)
        { return juce::String (isOn ? c.highEnd : c.lowEnd); };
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
    const auto id = [] (const Control& c)
    { return juce::ParameterID { c.id, parameterVersion }; };
    const auto range = [] (const Control& c)
    { return juce::NormalisableRange<float> ((float) c.low, (float) c.high, (float) c.step); };
    using controls::water, controls::seed, controls::sun, controls::listen, controls::match;
    return {
        std::make_unique<juce::AudioParameterFloat> (id (water), water.name, range (water), (float) water.defaultValue, water.unit,
                                                     juce::AudioProcessorParameter::genericParameter, waterText),
        std::make_unique<juce::AudioParameterChoice> (id (seed), seed.name, seedChoices(), (int) seed.defaultValue),
        std::make_unique<juce::AudioParameterFloat> (id (sun), sun.name, range (sun), (float) sun.defaultValue, sun.unit,
                                                     juce::AudioProcessorParameter::genericParameter, sunText),
        std::make_unique<juce::AudioParameterBool> (id (listen), listen.name, listen.defaultValue > 0.5, listen.unit, switchText (listen)),
        std::make_unique<juce::AudioParameterBool> (id (match), match.name, match.defaultValue > 0.5,
                                                    juce::AudioParameterBoolAttributes()
                                                        .withAutomatable (false)
                                                        .withStringFromValueFunction (switchText (match))),
    };
}

} // namespace plenth

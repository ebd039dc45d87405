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

    /** Sun's value from a text a host or the user types: its own ("Darker 30 %", "Neutral"),
        or a number, negative for darker. */
    float sunFromText (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const float amount = std::abs (trimmed.retainCharacters ("0123456789.").getFloatValue());
        if (trimmed.startsWithIgnoreCase (controls::sun.lowEnd))
            return -amount;
        if (trimmed.startsWithIgnoreCase (controls::sun.highEnd))
            return amount;
        return trimmed.getFloatValue();
    }

    /** A switch's value as the user reads it: the words of its ends. */
    std::function<juce::String (bool, int)> switchText (const Control& c)
    {
        return [&c] (bool isOn, int)
        { return juce::String (isOn ? c.highEnd : c.lowEnd); };
    }

    /** And back: its words, or what a switch is called anywhere ("on", "1"). */
    std::function<bool (const juce::String&)> switchFromText (const Control& c)
    {
        return [&c] (const juce::String& text)
        {
            const auto t = text.trim();
            if (t.equalsIgnoreCase (c.highEnd))
                return true;
            if (t.equalsIgnoreCase (c.lowEnd))
                return false;
            return t.equalsIgnoreCase ("on") || t.equalsIgnoreCase ("yes") || t.equalsIgnoreCase ("true") || t.getIntValue() != 0;
        };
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
                                                     juce::AudioProcessorParameter::genericParameter, sunText, sunFromText),
        std::make_unique<juce::AudioParameterBool> (id (listen), listen.name, listen.defaultValue > 0.5, listen.unit, switchText (listen),
                                                    switchFromText (listen)),
        std::make_unique<juce::AudioParameterBool> (id (match), match.name, match.defaultValue > 0.5,
                                                    juce::AudioParameterBoolAttributes()
                                                        .withAutomatable (false)
                                                        .withStringFromValueFunction (switchText (match))
                                                        .withValueFromStringFunction (switchFromText (match))),
    };
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace plenth::test
{

/** The built bundle, as a host finds it. */
inline const juce::File& builtBundle()
{
    static const juce::File bundle { PLENTH_VST3_BUNDLE };
    return bundle;
}

inline std::unique_ptr<juce::PluginDescription> describeBuiltPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtBundle().getFullPathName());
    return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription> (*found[0]);
}

/** The built plug-in loaded through JUCE's VST3 hosting, as a DAW loads it. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0)
{
    juce::VST3PluginFormat format;
    const auto description = describeBuiltPlugin();
    if (description == nullptr)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

} // namespace plenth::test

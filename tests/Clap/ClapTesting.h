// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ClapHost.h"
#include "support/HostedPlugin.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <clap/ext/params.h>

#include <cstdlib>
#include <string>

/** What the CLAP tests share: the built file, opened once for the whole program as a host opens
    it once, and the host's side of a master as the VST3 tests make one. */
namespace plenth::test::clap
{

inline std::string builtClapFile()
{
#ifdef PLENTH_CLAP_FILE
    return PLENTH_CLAP_FILE;
#else
    const char* named = std::getenv ("PLENTH_CLAP");
    return named != nullptr ? named : "";
#endif
}

inline const ClapFile& theClapFile()
{
    static const ClapFile file (builtClapFile());
    return file;
}

inline constexpr const char* pluginId = "com.kovarin.plenth";

/** A parameter's number, by the name the host lists. */
inline clap_id parameterId (const ClapHost& host, const char* name)
{
    const auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (uint32_t i = 0; params != nullptr && i < params->count (host.plugin()); ++i)
    {
        clap_param_info_t info {};
        if (params->get_info (host.plugin(), i, &info) && std::string (info.name) == name)
            return info.id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return CLAP_INVALID_ID;
}

/** Sets plain values as a host does outside processing: in a flush. */
inline void setValues (ClapHost& host, std::initializer_list<std::pair<const char*, double>> values)
{
    EventList events;
    for (const auto& [name, value] : values)
        events.addValue (0, parameterId (host, name), value);
    host.sent.clear();
    host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (host.plugin(), events.input(), host.sent.output());
}

inline double valueOf (const ClapHost& host, const char* name)
{
    double value = -1.0;
    host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (host.plugin(), parameterId (host, name), &value);
    return value;
}

/** The audio as the host's channels. */
inline std::vector<std::vector<float>> channelsOf (const juce::AudioBuffer<float>& audio, int extraSamples = 0)
{
    std::vector<std::vector<float>> channels ((size_t) audio.getNumChannels(), std::vector<float> ((size_t) (audio.getNumSamples() + extraSamples), 0.0f));
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        std::copy_n (audio.getReadPointer (ch), audio.getNumSamples(), channels[(size_t) ch].begin());
    return channels;
}

/** An attribute of our block in a state the CLAP saved. */
inline juce::String attributeOfClapState (const std::vector<uint8_t>& state, const char* name)
{
    return attributeOfOurBlock (state.data(), state.size(), name);
}

/** What the CLAP makes of the song at a seed and Water, as the VST3 tests' host makes it: one
    listening pass from the start, the plug-in made inactive and active again as that host's
    reset does when playback starts over, and the second pass in time with the input (the
    latency the plug-in reports taken off). */
inline juce::AudioBuffer<float> clapMaster (const juce::AudioBuffer<float>& song, int seed, float waterPercent = 100.0f, uint32_t block = 512)
{
    ClapHost host (theClapFile(), pluginId);
    EXPECT_NE (host.plugin(), nullptr);
    if (host.plugin() == nullptr)
        return {};
    setValues (host, { { "Water", waterPercent }, { "Seed", (double) seed } });
    host.activate (48000.0, block);
    const int latency = (int) host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (host.plugin());

    auto pass = channelsOf (song);
    host.processAll (pass, block);
    host.deactivate();
    host.activate (48000.0, block);
    pass = channelsOf (song, latency);
    host.processAll (pass, block);

    juce::AudioBuffer<float> aligned (song.getNumChannels(), song.getNumSamples());
    for (int ch = 0; ch < song.getNumChannels(); ++ch)
        aligned.copyFrom (ch, 0, pass[(size_t) ch].data() + latency, song.getNumSamples());
    EXPECT_TRUE (host.record.wrongThreadCalls.empty()) << host.record.wrongThreadCalls.front();
    return aligned;
}

} // namespace plenth::test::clap

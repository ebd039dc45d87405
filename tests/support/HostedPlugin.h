// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Engine/Controls.h"
#include "Engine/DelayLine.h"
#include "MessageLoop.h"
#include "PlayingTransport.h"
#include "Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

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

/** An attribute of our block, found in a state's bytes behind whatever a client or host puts
    before it. */
inline juce::String attributeOfOurBlock (const void* data, size_t size, const char* name)
{
    const std::string bytes (static_cast<const char*> (data), size);
    const auto start = bytes.find ("<?xml");
    const auto end = bytes.find ("</KOVPlenth>");
    if (start == std::string::npos || end == std::string::npos)
        return {};
    const auto xml = juce::parseXML (juce::String (bytes.substr (start, end + 12 - start)));
    return xml != nullptr ? xml->getStringAttribute (name) : juce::String();
}

/** An attribute of our block in a hosted instance's saved state. JUCE's host keeps the
    component's state base64-encoded in an XML document of its own; our block lies inside it,
    behind whatever the client adds. */
inline juce::String attributeOfSavedState (juce::AudioPluginInstance& instance, const char* name)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText());
    return attributeOfOurBlock (component.getData(), component.getSize(), name);
}

/** The hosted VST3 after one listening pass over the song at a Water (100 % unless said): the second pass from
    the start, after the reset a host does when playback starts over, in time with the input;
    the host's transport tells the plug-in where each block plays. What the listening pass
    itself played goes to listeningPass if given (behind the input by the latency). */
inline juce::AudioBuffer<float> hostedMaster (const juce::AudioBuffer<float>& song, int seed, double rate = 48000.0, float waterPercent = 100.0f,
                                              juce::AudioBuffer<float>* listeningPass = nullptr)
{
    auto plugin = loadBuiltPlugin (rate);
    EXPECT_NE (plugin, nullptr);
    if (plugin == nullptr)
        return {};
    const auto& parameters = plugin->getParameters();
    parameters[0]->setValueNotifyingHost (waterPercent / (float) controls::water.high); // Water from 0 %
    parameters[1]->setValueNotifyingHost ((float) seed / 2.0f);
    plugin->prepareToPlay (rate, 512);
    // the plug-in announces its latency once active; the host hears of it on its message thread
    dispatchUntil ([&]
                   { return plugin->getLatencySamples() == latencySamples (rate); });
    const int latency = plugin->getLatencySamples();
    EXPECT_EQ (latency, latencySamples (rate));

    juce::MidiBuffer midi;
    PlayingTransport transport;
    plugin->setPlayHead (&transport);
    const auto playFromTheStart = [&] (juce::AudioBuffer<float>& audio)
    {
        transport.timeInSamples = 0;
        forEachBlock (audio, 512, [&] (auto& block)
                      {
                          plugin->processBlock (block, midi);
                          transport.timeInSamples += block.getNumSamples(); });
    };
    juce::AudioBuffer<float> pass;
    pass.makeCopyOf (song);
    playFromTheStart (pass);
    if (listeningPass != nullptr)
        listeningPass->makeCopyOf (pass);

    plugin->reset();
    const int channels = song.getNumChannels();
    pass.setSize (channels, song.getNumSamples() + latency);
    pass.clear();
    for (int ch = 0; ch < channels; ++ch)
        pass.copyFrom (ch, 0, song, ch, 0, song.getNumSamples());
    playFromTheStart (pass);
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    juce::AudioBuffer<float> aligned (channels, song.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        aligned.copyFrom (ch, 0, pass, ch, latency, song.getNumSamples());
    return aligned;
}

} // namespace plenth::test

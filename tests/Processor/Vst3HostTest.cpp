// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// Loads the built .vst3 the way a host does, through JUCE's own VST3 hosting.
#include "Engine/Controls.h"
#include "support/BusLayouts.h"
#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"
#include "support/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
using plenth::test::attributeOfSavedState;
using plenth::test::describeBuiltPlugin;
using plenth::test::dispatchUntil;
const auto& bundle = plenth::test::builtBundle();

std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0)
{
    return plenth::test::loadBuiltPlugin (sampleRate);
}

} // namespace

TEST (Vst3Host, DescribesThePlugin)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const auto d = describeBuiltPlugin();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->name, "KOV Plenth");
    EXPECT_EQ (d->manufacturerName, "Kovarin");
    EXPECT_EQ (d->version, PLENTH_VERSION);
    EXPECT_EQ (d->category, "Fx|Mastering");
    EXPECT_FALSE (d->isInstrument);
    EXPECT_EQ (d->numInputChannels, 2);
    EXPECT_EQ (d->numOutputChannels, 2);
}

TEST (Vst3Host, SixParametersWithTheirTexts)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), 6);

    const char* names[] = { "Water", "Seed", "Sun", "Listen", "Match", "Bypass" };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), names[i]);
        EXPECT_EQ (params[i]->isAutomatable(), i != 4) << names[i] << ": Match is never automated";
    }

    EXPECT_EQ (params[0]->getText (65.4f / (float) plenth::controls::water.high, 100), "65 %");
    EXPECT_EQ (params[0]->getCurrentValueAsText(), "0 %");
    EXPECT_EQ (params[1]->getCurrentValueAsText(), "Streaming (-14 LUFS)");
    EXPECT_EQ (params[1]->getText (1.0f, 100), "Club (-9 LUFS)");
    EXPECT_EQ (params[2]->getCurrentValueAsText(), "Neutral");
    EXPECT_EQ (params[2]->getText (0.35f, 100), "Darker 30 %");
    EXPECT_EQ (params[3]->getCurrentValueAsText(), "After");
    EXPECT_EQ (params[3]->getText (0.0f, 100), "Before");
    EXPECT_EQ (params[4]->getCurrentValueAsText(), "Off");

    // and the texts typed back, as a host's field takes them
    EXPECT_FLOAT_EQ (params[2]->getValueForText ("Darker 30 %"), 0.35f);
    EXPECT_FLOAT_EQ (params[2]->getValueForText ("brighter 100 %"), 1.0f);
    EXPECT_FLOAT_EQ (params[2]->getValueForText ("Neutral"), 0.5f);
    EXPECT_FLOAT_EQ (params[2]->getValueForText ("-50"), 0.25f);
    EXPECT_EQ (params[3]->getValueForText ("Before"), 0.0f);
    EXPECT_EQ (params[3]->getValueForText ("After"), 1.0f);
    EXPECT_EQ (params[4]->getValueForText ("On"), 1.0f);
    EXPECT_EQ (params[4]->getValueForText ("Off"), 0.0f);
}

TEST (Vst3Host, LatencyFollowsTheSampleRate)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    for (auto [rate, latency] : { std::pair { 48000.0, 130 }, std::pair { 44100.0, 124 } })
    {
        instance->prepareToPlay (rate, 512);
        // the plug-in announces its latency once active; the host hears of it on its message thread
        dispatchUntil ([&]
                       { return instance->getLatencySamples() == latency; });
        EXPECT_EQ (instance->getLatencySamples(), latency) << rate;
        instance->releaseResources();
    }
}

TEST (Vst3Host, AcceptsMonoAndStereoOnly)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    plenth::test::expectMonoOrStereoInEqualToOutOnly (*instance, false);
}

TEST (Vst3Host, StateTravelsToASecondInstance)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    const auto matchOf = [] (juce::AudioPluginInstance& instance)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (32) == plenth::controls::match.name)
                return parameter;
        return (juce::AudioProcessorParameter*) nullptr;
    };
    first->getParameters()[0]->setValueNotifyingHost (0.5f);
    first->getParameters()[2]->setValueNotifyingHost (0.8f);
    ASSERT_NE (matchOf (*first), nullptr);
    matchOf (*first)->setValueNotifyingHost (1.0f);
    first->prepareToPlay (48000.0, 512);
    auto audio = plenth::test::sine (2, 2.0, 48000.0, 1000.0, 0.1);
    juce::MidiBuffer midi;
    plenth::test::forEachBlock (audio, 512, [&] (auto& block)
                                { first->processBlock (block, midi); });
    const auto learnedIn = attributeOfSavedState (*first, "learnedIn");
    ASSERT_NEAR (learnedIn.getDoubleValue(), -20.0, 0.1) << "the first instance learned the tone";

    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    second->prepareToPlay (48000.0, 512);
    EXPECT_FLOAT_EQ (second->getParameters()[0]->getValue(), first->getParameters()[0]->getValue());
    EXPECT_FLOAT_EQ (second->getParameters()[2]->getValue(), first->getParameters()[2]->getValue());
    EXPECT_EQ (matchOf (*first)->getValue(), 1.0f);
    EXPECT_EQ (matchOf (*second)->getValue(), 0.0f) << "saved with Match on, the project opens with it off, in the host's view too";
    EXPECT_EQ (attributeOfSavedState (*second, "learnedIn"), learnedIn);
    EXPECT_EQ (attributeOfSavedState (*second, "learnedSeconds"), attributeOfSavedState (*first, "learnedSeconds"));
}

TEST (Vst3Host, BypassKeepsTheMastersDelay)
{
    // An impulse every 1000 samples; the host switches its Bypass on and off mid-stream. Every
    // impulse must come out the reported latency later, processed or bypassed.
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);
    dispatchUntil ([&]
                   { return instance->getLatencySamples() == 130; });
    const int latency = instance->getLatencySamples();
    ASSERT_EQ (latency, 130);
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    constexpr int blocks = 60, blockSize = 256, spacing = 1000;
    juce::AudioBuffer<float> in (2, blocks * blockSize), out (2, blocks * blockSize);
    in.clear();
    for (int i = 0; i < in.getNumSamples(); i += spacing)
        for (int ch = 0; ch < 2; ++ch)
            in.setSample (ch, i, 0.5f);

    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        bypass->setValueNotifyingHost (b >= 20 && b < 40 ? 1.0f : 0.0f); // on for the middle third
        juce::AudioBuffer<float> block (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, in, ch, b * blockSize, blockSize);
        instance->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    // At Water 0 the processed path is the delayed input too, so every sample must match.
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const float expected = i >= latency ? in.getSample (0, i - latency) : 0.0f;
        ASSERT_EQ (out.getSample (0, i), expected) << "sample " << i << " (block " << i / blockSize << ")";
        ASSERT_EQ (out.getSample (1, i), expected) << "sample " << i;
    }
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The Windows VST3 loaded the way a Windows host loads it, through JUCE's VST3 hosting, run
// under Wine. The Linux build leaves what to compare with in a folder (PLENTH_CHECK_DIR): the
// demo song and its masters at the three seeds.
#include "Engine/Saturation.h"
#include "Engine/TruePeak.h"
#include "Engine/VectorMaths.h"
#include "ImportCounter.h"
#include "Processor/Processor.h"
#include "support/HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

namespace
{
const juce::File checkFolder { juce::SystemStats::getEnvironmentVariable ("PLENTH_CHECK_DIR", {}) };
const char* const seedNames[] = { "streaming", "balanced", "club" };

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    EXPECT_NE (reader, nullptr) << file.getFullPathName();
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** Our block as the hosted instance saves it, decoded from the host's wrapping. */
juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block, component;
    instance.getStateInformation (block);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        if (const auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

/** A block of our own format wrapped as JUCE's host wraps a component's state. */
juce::MemoryBlock asHostedState (const juce::MemoryBlock& ours)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (ours.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

void playNoise (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::MidiBuffer midi;
    auto audio = noise (2, blocks * 512 / 48000.0, 48000.0, 0.3, 5);
    forEachBlock (audio, 512, [&] (auto& block)
                  { plugin.processBlock (block, midi); });
}
} // namespace

TEST (WindowsHost, ReportsTheIdentityAndTheLatency)
{
    const auto d = describeBuiltPlugin();
    ASSERT_NE (d, nullptr) << builtBundle().getFullPathName();
    EXPECT_EQ (d->name, "KOV Plenth");
    EXPECT_EQ (d->manufacturerName, "Kovarin");
    EXPECT_EQ (d->version, PLENTH_VERSION);
    EXPECT_EQ (d->category, "Fx|Mastering");
    EXPECT_EQ (d->numInputChannels, 2);
    EXPECT_EQ (d->numOutputChannels, 2);
    std::cout << "[ MEASURED ] " << d->name << " by " << d->manufacturerName << ", " << d->version << ", " << d->category << ", "
              << d->numInputChannels << " in, " << d->numOutputChannels << " out" << std::endl;

    for (const auto& [rate, latency] : { std::pair { 48000.0, 130 }, std::pair { 44100.0, 124 } })
    {
        auto plugin = loadBuiltPlugin (rate);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, 512);
        EXPECT_TRUE (dispatchUntil ([&]
                                    { return plugin->getLatencySamples() == latency; }))
            << plugin->getLatencySamples() << " samples at " << rate << " Hz";
        std::cout << "[ MEASURED ] latency at " << rate << " Hz: " << plugin->getLatencySamples() << " samples" << std::endl;
    }
}

TEST (WindowsHost, MastersTheDemoSongAsTheLinuxBuildDoes)
{
    const auto song = readWav (checkFolder.getChildFile ("demo-song.wav"));
    ASSERT_GT (song.getNumSamples(), 0);
    for (int seed = 0; seed < 3; ++seed)
    {
        const auto onLinux = readWav (checkFolder.getChildFile (juce::String ("demo-song.plenth-") + seedNames[seed] + ".wav"));
        const auto windows = hostedMaster (song, seed);
        ASSERT_EQ (windows.getNumSamples(), onLinux.getNumSamples());
        const auto d = differenceBetween (windows, onLinux);
        EXPECT_EQ (d.samples, 0) << seedNames[seed] << ": first at frame " << d.firstFrame << ", largest difference " << d.largest;
        std::cout << "[ MEASURED ] " << seedNames[seed] << ": " << onLinux.getNumSamples() << " frames, " << d.samples
                  << " samples differ from the Linux build's" << std::endl;
    }
}

TEST (WindowsHost, StateTravelsToASecondInstanceAndALinuxStateLoads)
{
    // what this instance learned and was set to comes back in a fresh one
    auto first = loadBuiltPlugin();
    ASSERT_NE (first, nullptr);
    first->getParameters()[0]->setValueNotifyingHost (1.0f);  // Water at its top
    first->getParameters()[2]->setValueNotifyingHost (0.25f); // Sun -50 %
    first->prepareToPlay (48000.0, 512);
    playNoise (*first, 500);
    ASSERT_NE (attributeOfSavedState (*first, "learnedIn"), "-200") << "the noise was learned";
    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = loadBuiltPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (second->getParameters()[i]->getValue(), first->getParameters()[i]->getValue()) << "parameter " << i;
    for (const auto* name : { "learnedIn", "learnedLoss", "learnedSeconds" })
        EXPECT_EQ (attributeOfSavedState (*second, name), attributeOfSavedState (*first, name)) << name;
    EXPECT_EQ (componentState (*second), componentState (*first)) << "saved again, the same bytes";

    // saved by the Linux build of the version before: Water 87.5 %, Club, Sun -30, Before;
    // -17.25 LUFS learned in 123.5 s with 3.5 dB of loss
    juce::MemoryBlock linuxState;
    ASSERT_TRUE (checkFolder.getChildFile ("previous-version.state").loadFileAsData (linuxState));
    auto third = loadBuiltPlugin();
    ASSERT_NE (third, nullptr);
    const auto hosted = asHostedState (linuxState);
    third->setStateInformation (hosted.getData(), (int) hosted.getSize());
    const auto& p = third->getParameters();
    EXPECT_NEAR (p[0]->getValue(), 87.5f / (float) controls::water.high, 1e-6f);
    EXPECT_EQ (p[1]->getValue(), 1.0f);
    EXPECT_NEAR (p[2]->getValue(), 0.35f, 1e-6f);
    EXPECT_EQ (p[3]->getValue(), 0.0f);
    EXPECT_EQ (attributeOfSavedState (*third, "learnedIn"), "-17.25");
    EXPECT_EQ (attributeOfSavedState (*third, "learnedLoss"), "3.5");
    EXPECT_EQ (attributeOfSavedState (*third, "learnedSeconds"), "123.5");
}

TEST (WindowsHost, TheAudioThreadNeitherAllocatesNorWaits)
{
    // The hosted DLL first, JUCE's VST3 client around the processor: what the client adds per
    // block, for the record (JUCE 7.0.5 takes its callback lock around every block). Only the
    // DLL's imports are counted so far.
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (ImportCounter::watch (builtBundle().getFileName().toWideCharPointer()));
        plugin->prepareToPlay (48000.0, 512);
        const ImportCounter counter;
        playNoise (*plugin, 200);
        std::cout << "[ MEASURED ] the hosted VST3, 200 blocks: " << counter.allocations() << " allocations, " << counter.waits()
                  << " waits in the DLL" << std::endl;
    }

    // Then the processor as the Linux tests hold it, compiled for Windows into this program,
    // whose own imports are counted from here on: blocks of every size, some longer than
    // announced, with the controls moving and NEW TRACK pressed.
    ASSERT_TRUE (ImportCounter::watch (nullptr));
    Processor p;
    p.prepareToPlay (48000.0, 512);
    auto audio = noise (2, 0.5, 48000.0, 0.5, 3);
    const int sizes[] = { 1, 33, 512, 2048, 100, 4096 };
    juce::MidiBuffer midi;
    const auto& parameters = p.getParameters();
    parameters[0]->setValueNotifyingHost ((float) (controls::waterAtTheSeed / controls::water.high));
    {
        const ImportCounter counter;
        for (int call = 0; call < 3000; ++call)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, 0, sizes[call % 6]);
            p.processBlock (block, midi);
            if (call % 100 == 0)
                parameters[(size_t) (call / 100) % 4]->setValue ((float) (call % 7) / 6.0f);
            if (call == 1000)
                p.forget();
        }
        EXPECT_EQ (counter.allocations(), 0);
        EXPECT_EQ (counter.waits(), 0);
        std::cout << "[ MEASURED ] the processor, 3000 blocks: " << counter.allocations() << " allocations, " << counter.waits() << " waits" << std::endl;
    }

    // and the counter sees what this program asks for
    const ImportCounter counter;
    juce::MemoryBlock state;
    p.getStateInformation (state);
    EXPECT_GT (counter.allocations(), 0) << "saving the state allocates";
}

TEST (WindowsHost, EveryVectorPathGivesTheSameResult)
{
    // The engine's vector code, compiled into this program as into the plug-in, at every width
    // this processor runs; the plug-in runs the widest.
    const auto signal = noise (2, 0.01, 48000.0, 0.9, 3);
    const float* x = signal.getReadPointer (0) + tpTapCount;
    const int n = TruePeakWindow::maxRun;
    std::vector<float> narrowest ((size_t) n, 0.0f);
    tpRunPeaksFor (2) (x, n, narrowest.data());

    const auto saturatedAt = [] (int lanes)
    {
        auto signal = noise (2, 0.01, 48000.0, 1.5, 4);
        Saturation saturation;
        saturation.prepare (48000.0, signal.getNumSamples());
        saturation.process (signal.getWritePointer (0), signal.getWritePointer (1), nullptr, signal.getNumSamples(), 0.75f, lanes);
        return signal;
    };
    const auto reference = saturatedAt (2);

    for (int lanes = 2; lanes <= widestLanes(); lanes *= 2)
    {
        std::vector<float> peaks ((size_t) n, 0.0f);
        tpRunPeaksFor (lanes) (x, n, peaks.data());
        EXPECT_EQ (peaks, narrowest) << lanes << " lanes";

        const auto saturated = saturatedAt (lanes);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (saturated.getReadPointer (ch), reference.getReadPointer (ch), sizeof (float) * (size_t) saturated.getNumSamples()))
                << lanes << " lanes, channel " << ch;
        std::cout << "[ MEASURED ] the " << lanes << "-lane path ran" << std::endl;
    }
    std::cout << "[ MEASURED ] the plug-in runs " << widestLanes() << " lanes on this processor" << std::endl;
}

TEST (WindowsHost, TheEditorOpensDrawsAndCloses)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    playNoise (*plugin, 200);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 720);

    juce::DocumentWindow window ("KOV Plenth", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    dispatchUntil ([]
                   { return false; },
                   1500); // the garden grows a while

    // A screenshot is taken from outside, by the X server's side: this says when to take it and
    // waits until it is taken.
    if (const auto ready = checkFolder.getChildFile ("editor-open"); checkFolder.isDirectory())
    {
        ready.replaceWithText ("open");
        EXPECT_TRUE (dispatchUntil ([&]
                                    { return checkFolder.getChildFile ("editor-seen").exists(); },
                                    30000));
    }

    window.clearContentComponent();
    window.setVisible (false);
    editor.reset();
    dispatchUntil ([]
                   { return false; },
                   200);
    playNoise (*plugin, 20); // still playing after its window went
    SUCCEED();
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

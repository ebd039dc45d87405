// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// Tests where the message thread and the audio thread run at once. They also run in a
// ThreadSanitizer build, which reports any data race between the two.
#include "Editor/Editor.h"
#include "GardenView/GardenView.h"
#include "Processor/Processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace plenth;

namespace
{
constexpr int numStates = 64;

// Learned values that identify the state they came from by every one of their fields.
Learned learnedOfState (int k)
{
    return { -20.0 - 0.25 * k, 0.125 * k, 100.0 + k };
}

juce::MemoryBlock stateWith (Processor& p, const Learned& l)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    xml->setAttribute ("learnedIn", l.in);
    xml->setAttribute ("learnedPre", l.in);
    xml->setAttribute ("learnedLoss", l.loss);
    xml->setAttribute ("learnedSeconds", l.seconds);
    block.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

bool isOneOfTheSavedRecords (const Learned& l)
{
    if (l.in <= lowestValidLoudness) // nothing loaded yet
        return true;
    const int k = (int) std::lround ((-20.0 - l.in) / 0.25);
    if (k < 0 || k >= numStates)
        return false;
    const Learned saved = learnedOfState (k);
    return l.in == saved.in && l.loss == saved.loss && l.seconds == saved.seconds;
}

/** An audio thread playing noise through the processor, at Water 75 %, until destroyed. */
struct NoisePlayer
{
    explicit NoisePlayer (Processor& processor)
        : p (processor)
    {
        p.prepareToPlay (48000.0, 512);
        p.state.getParameter (pid::water)->setValueNotifyingHost (0.75f);
        audio = std::thread ([this]
                             { run(); });
    }

    ~NoisePlayer()
    {
        running.store (false);
        audio.join();
    }

    void run()
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    block.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            p.processBlock (block, midi);
            blocks.fetch_add (1);
        }
    }

    Processor& p;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio;
};
} // namespace

TEST (Threading, StatesLoadedWhileAudioRunsAreTakenWholeNeverMixed)
{
    Processor p;
    p.prepareToPlay (48000.0, 256);
    std::vector<juce::MemoryBlock> states;
    for (int k = 0; k < numStates; ++k)
        states.push_back (stateWith (p, learnedOfState (k)));

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, mixed { 0 };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> silence (2, 256);
                           juce::MidiBuffer midi;
                           while (running.load())
                           {
                               silence.clear();
                               p.processBlock (silence, midi);
                               // Silence teaches nothing, so the engine holds what it took.
                               if (! isOneOfTheSavedRecords (p.display().learned()))
                                   mixed.fetch_add (1);
                               blocks.fetch_add (1);
                           } });

    int lastLoaded = 0;
    for (int i = 0; i < 3000 || blocks.load() < 1000; ++i)
    {
        lastLoaded = i % numStates;
        const auto& s = states[(size_t) lastLoaded];
        p.setStateInformation (s.getData(), (int) s.getSize());
    }
    running.store (false);
    audio.join();

    EXPECT_EQ (mixed.load(), 0) << "of " << blocks.load() << " blocks";
    // After the last load the next block takes exactly that record.
    juce::AudioBuffer<float> silence (2, 256);
    juce::MidiBuffer midi;
    silence.clear();
    p.processBlock (silence, midi);
    const Learned last = p.display().learned(), expected = learnedOfState (lastLoaded);
    EXPECT_EQ (last.in, expected.in);
    EXPECT_EQ (last.loss, expected.loss);
    EXPECT_EQ (last.seconds, expected.seconds);
}

TEST (Threading, GardenReadsColumnsWhileAudioRuns)
{
    // The garden takes the engine's display columns while the audio thread writes them, for
    // several turns of the column ring.
    Processor p;
    GardenView garden (p.display(), p.state);
    garden.setBounds (0, 0, 1072, 470);
    {
        NoisePlayer player (p);
        // 4000 blocks of 512 samples are about 1070 columns: two turns of the ring
        double now = 0.0;
        for (int f = 0; f < 3000 || player.blocks.load() < 4000; ++f, now += 1000.0 / 60.0)
        {
            garden.advance (now);
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE (garden.getModel().alive);
    EXPECT_GT (garden.getModel().newest, 0);
    EXPECT_GT (garden.getModel().gardenLufs, -40.0f);
}

TEST (Threading, EditorOpensAndClosesWhileAudioRuns)
{
    // A host may open and close the window at any moment while the audio thread plays.
    Processor p;
    {
        NoisePlayer player (p);
        for (int round = 0; round < 50; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
            auto& window = dynamic_cast<Editor&> (*editor);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the timer ticks
            window.refresh();
            EXPECT_EQ (window.getWidth(), 1100);
        }
    }
    EXPECT_GT (p.display().learned().in, -69.0) << "the audio thread learned meanwhile";
}

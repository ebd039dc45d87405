// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../Engine/Engine.h"
#include "../Engine/StreamingServices.h"
#include "LearnedHandOff.h"
#include "Parameters.h"
#include "PlayedTimeline.h"
#include "StateReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace plenth
{

/** The root of the saved state. */
inline const juce::Identifier stateType { savedState::rootName };

/** The plug-in: holds the parameters and the engine, hands each block to the engine and
    carries requests from the message thread to the audio thread without locks. */
class Processor : public juce::AudioProcessor
{
public:
    Processor();

    /** The current parameter values as the engine takes them. Any thread. */
    Params currentParams() const noexcept;
    /** Asks the audio thread to forget what was learned ("NEW TRACK"). Message thread. */
    void forget() noexcept;
    /** Asks the audio thread to restart the loudness readouts and the true-peak hold
        ("RESET"); what was learned stays. Message thread. */
    void resetMeters() noexcept;
    /** What was learned, as the window shows it and the project saves it: a loaded state or
        "NEW TRACK" that the audio thread has not taken yet counts at once, so both show and
        save as the user expects even while the host is stopped. Message thread. */
    Learned learned() const noexcept;
    /** The engine's columns and readouts for the window. */
    const DisplayFeed& display() const noexcept { return engine.display(); }
    /** The window's size in per cent, one of windowSize::choices: saved with the project, a
        new instance's from the user's settings. */
    int windowSize() const noexcept { return windowSizePercent.load(); }
    /** Keeps percent (one of the choices; anything else is ignored) for the project. */
    void setWindowSize (int percent) noexcept;
    /** The streaming service whose playback the window's figure tells and Match's "As
        streamed" plays, an index into streamingServices(); saved with the project. Any thread. */
    int streamingService() const noexcept { return streamingServiceChosen.load(); }
    void setStreamingService (int index) noexcept;
    /** How Match compares, saved with the project (Match itself is off when it opens). */
    MatchWay matchWay() const noexcept { return matchWayChosen.load(); }
    void setMatchWay (MatchWay way) noexcept { matchWayChosen.store (way); }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    /** Clears the signal path (delay lines, filters, limiter) as a host does when it stops
        processing without preparing again; keeps what was learned and the meters. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    /** While the host bypasses: the input, delayed by the reported latency, so the track keeps
        its place in time when bypass is switched either way. Learning and meters go on. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "KOV Plenth"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState state;
    Engine engine;
    PlayedTimeline timeline; // what the host's playhead has played, so a part played again is not learned twice

private:
    void process (juce::AudioBuffer<float>&, bool isBypassed) noexcept;
    /** Whether the host plays a part of its timeline that has played through before. */
    bool isPlayedAgain (int numSamples) noexcept;

    std::atomic<int> windowSizePercent;
    std::atomic<int> streamingServiceChosen { 0 };
    std::atomic<MatchWay> matchWayChosen { MatchWay::equallyLoud };
    std::atomic<bool> forgetRequested { false };
    std::atomic<bool> resetMetersRequested { false };
    std::atomic<bool> restoreRequested { false };
    LearnedHandOff pendingLearned;                // written before restoreRequested is set
    std::atomic<bool> restoreOnPrepare { false }; // the next prepareToPlay restores pendingLearned

    // raw parameter values, looked up once so the audio thread never searches by ID
    std::atomic<float>* water = nullptr;
    std::atomic<float>* seed = nullptr;
    std::atomic<float>* sun = nullptr;
    std::atomic<float>* listen = nullptr;
    std::atomic<float>* match = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace plenth

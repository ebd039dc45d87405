// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor.h"
#include "Editor/Editor.h"
#include "WindowSize.h"

#include <algorithm>
#include <cmath>

namespace plenth
{

Processor::Processor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , state (*this, nullptr, stateType, parameterLayout())
    , windowSizePercent (windowSize::userDefault())
{
    water = state.getRawParameterValue (pid::water);
    seed = state.getRawParameterValue (pid::seed);
    sun = state.getRawParameterValue (pid::sun);
    listen = state.getRawParameterValue (pid::listen);
    match = state.getRawParameterValue (pid::match);
}

Params Processor::currentParams() const noexcept
{
    Params p;
    p.water = water->load() / 100.0f;
    p.seed = (int) seed->load();
    p.sun = sun->load() / 100.0f;
    p.listen = listen->load() > 0.5f;
    p.match = match->load() > 0.5f;
    p.matchWay = matchWayChosen.load();
    p.streamingService = streamingServiceChosen.load();
    return p;
}

void Processor::setStreamingService (int index) noexcept
{
    streamingServiceChosen.store (std::clamp (index, 0, numStreamingServices - 1));
}

void Processor::forget() noexcept
{
    forgetRequested.store (true);
}

void Processor::resetMeters() noexcept
{
    resetMetersRequested.store (true);
}

Learned Processor::learned() const noexcept
{
    // The audio thread forgets before it restores, so a pending load wins over a pending forget.
    Learned pending;
    if (restoreRequested.load() && pendingLearned.tryRead (pending))
        return pending;
    if (forgetRequested.load())
        return {};
    return engine.display().learned();
}

//==============================================================================
void Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto* output = getBus (false, 0);
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, output != nullptr ? output->getNumberOfChannels() : 0);
    timeline.setRate (sampleRate);

    // A state loaded since the last preparation wins over what the engine knew.
    Learned loaded;
    if (restoreOnPrepare.exchange (false) && pendingLearned.tryRead (loaded))
    {
        engine.restore (loaded);
        restoreRequested.store (false);
    }

    setLatencySamples (engine.getLatencySamples());
}

void Processor::reset()
{
    engine.reset();
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void Processor::process (juce::AudioBuffer<float>& buffer, bool isBypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // Forget first, so that a state loaded after "NEW TRACK" is what remains.
    if (forgetRequested.exchange (false))
    {
        engine.forget();
        timeline.clear();
    }
    if (restoreRequested.exchange (false))
    {
        Learned loaded;
        if (pendingLearned.tryRead (loaded))
        {
            engine.restore (loaded);
            timeline.clear();
        }
        else
            restoreRequested.store (true); // a load is being written: take it next block
    }
    if (resetMetersRequested.exchange (false))
        engine.resetMeters();

    Params params = currentParams();
    params.bypassed = isBypassed;
    // Match is for listening: whatever the host renders offline is the master itself.
    params.match = params.match && ! isNonRealtime();
    engine.process (buffer, params, true, isPlayedAgain (buffer.getNumSamples()));
}

bool Processor::isPlayedAgain (int numSamples) noexcept
{
    auto* const head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo> {};
    const auto time = position.hasValue() && position->getIsPlaying() ? position->getTimeInSamples() : juce::Optional<std::int64_t> {};
    if (! time.hasValue())
    {
        timeline.interrupt();
        return false;
    }
    return timeline.play (*time, numSamples);
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const bool isMonoOrStereo = output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    return isMonoOrStereo && layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

} // namespace plenth

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new plenth::Processor();
}

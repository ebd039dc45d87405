// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor.h"

#include <cmath>

namespace plenth
{
namespace
{
    constexpr int parameterVersion = 1;
    const juce::Identifier stateType { "KOVPlenth" };

    // What a saved state's learned attributes hold, and what a load assumes when one is
    // missing: an old project without them still counts as half a minute of listening.
    struct LearnedAttribute
    {
        const char* name;
        double Learned::*field;
        double defaultOnLoad;
    };
    constexpr LearnedAttribute learnedAttributes[] {
        { "learnedIn", &Learned::in, NoLoudness },
        { "learnedPre", &Learned::pre, NoLoudness },
        { "learnedLoss", &Learned::loss, 0.0 },
        { "learnedSeconds", &Learned::seconds, 30.0 },
    };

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
        return (value < 0.0f ? "Darker " : "Brighter ") + percentText (std::abs (value));
    }

    juce::String listenText (bool isAfter, int)
    {
        return isAfter ? "After" : "Before";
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
juce::AudioProcessorValueTreeState::ParameterLayout Processor::layout()
{
    using Range = juce::NormalisableRange<float>;
    return {
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { pid::water, parameterVersion }, "Water",
                                                     Range (0.0f, 130.0f, 0.1f), 0.0f, "%",
                                                     juce::AudioProcessorParameter::genericParameter, waterText),
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { pid::seed, parameterVersion }, "Seed",
                                                      seedChoices(), 0),
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { pid::sun, parameterVersion }, "Sun",
                                                     Range (-100.0f, 100.0f, 0.1f), 0.0f, juce::String(),
                                                     juce::AudioProcessorParameter::genericParameter, sunText),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { pid::listen, parameterVersion }, "Listen",
                                                    true, juce::String(), listenText),
    };
}

Processor::Processor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , state (*this, nullptr, stateType, layout())
{
    water = state.getRawParameterValue (pid::water);
    seed = state.getRawParameterValue (pid::seed);
    sun = state.getRawParameterValue (pid::sun);
    listen = state.getRawParameterValue (pid::listen);
}

Params Processor::currentParams() const noexcept
{
    Params p;
    p.water = water->load() / 100.0f;
    p.seed = (int) seed->load();
    p.sun = sun->load() / 100.0f;
    p.listen = listen->load() > 0.5f;
    return p;
}

void Processor::forget() noexcept
{
    forgetRequested.exchange (true);
    // Show "nothing learned" at once, even while the host is stopped.
    publishedIn.store ((float) NoLoudness);
}

//==============================================================================
void Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const Learned known = engine.learned.load();
    const auto* output = getBus (false, 0);
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, output != nullptr ? output->getNumberOfChannels() : 0);

    // A state loaded since the last preparation wins over what the engine knew.
    engine.restore (restoreOnPrepare ? pendingLearned : known);
    restoreOnPrepare = false;
    restoreRequested.exchange (false);

    setLatencySamples (engine.getLatencySamples());
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Forget first, so that a state loaded after "NEW TRACK" is what remains.
    if (forgetRequested.exchange (false))
        engine.forget();
    if (restoreRequested.exchange (false))
        engine.restore (pendingLearned);

    engine.process (buffer, currentParams(), true);
    publishedIn.store ((float) engine.learned.in.load (std::memory_order_relaxed));

    float peak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch), buffer.getNumSamples());
            peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
        }
    if (peak > outputPeak.load())
        outputPeak.store (peak);
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const bool isMonoOrStereo = output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    return isMonoOrStereo && layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = state.copyState();
    const Learned l = engine.learned.load();
    for (const auto& attribute : learnedAttributes)
        copy.setProperty (attribute.name, l.*attribute.field, nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateType))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    state.replaceState (tree);

    // Tell the host and any open editor every value, changed or not. A damaged block can
    // carry a value that is no number at all; such a parameter returns to its default.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float value = ranged->getValue();
            ranged->setValueNotifyingHost (std::isfinite (value) ? value : ranged->getDefaultValue());
        }

    // Likewise a learned value that is no finite number would poison the make-up gain, so
    // it counts as missing.
    Learned loaded;
    for (const auto& attribute : learnedAttributes)
    {
        const double value = tree.getProperty (attribute.name, attribute.defaultOnLoad);
        loaded.*attribute.field = std::isfinite (value) ? value : attribute.defaultOnLoad;
    }

    pendingLearned = loaded;
    restoreOnPrepare = true;
    restoreRequested.store (true);
    publishedIn.store ((float) loaded.in);
}

} // namespace plenth

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new plenth::Processor();
}

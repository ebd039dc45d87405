// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor.h"
#include "WindowSize.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
namespace
{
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
        { "learnedLoss", &Learned::loss, 0.0 },
        { "learnedSeconds", &Learned::seconds, 30.0 },
    };
    // Earlier versions kept a second copy of the learned loudness; it is still written, for
    // them to read, and ignored on load.
    const juce::Identifier learnedInCopy { "learnedPre" };
    // the window's size in per cent; a project saved before it was kept opens at 100 %
    const juce::Identifier windowSizeAttribute { "windowSize" };
    // the streaming service the window tells of, by its name, and the way Match compares; a
    // project saved before them opens with the first service and Before and After equally loud
    const juce::Identifier streamingServiceAttribute { "streamingService" };
    const juce::Identifier matchWayAttribute { "matchWay" };
    constexpr const char* matchWayNames[] { "equallyLoud", "asStreamed" };

    int serviceNamed (const juce::String& name)
    {
        for (int i = 0; i < numStreamingServices; ++i)
            if (name == streamingServiceAt (i).name)
                return i;
        return 0;
    }

    // A switch keeps the value a host gave it (0.333 means off, as 0 does) and a host checks
    // that it gets that value back; the saved value is 0 or 1, so the host's own goes beside
    // it. An older version ignores it.
    const juce::Identifier hostValueAttribute { "hostValue" };

    juce::ValueTree treeOf (const savedState::Contents& contents)
    {
        const auto withAttributes = [] (juce::ValueTree tree, const savedState::Attributes& attributes)
        {
            for (const auto& [name, value] : attributes)
                tree.setProperty (juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())),
                                  juce::String::fromUTF8 (value.data(), (int) value.size()), nullptr);
            return tree;
        };
        auto tree = withAttributes (juce::ValueTree (stateType), contents.root);
        for (const auto& parameter : contents.parameters)
            tree.appendChild (withAttributes (juce::ValueTree ("PARAM"), parameter), nullptr);
        return tree;
    }

    void keepSwitchValues (juce::ValueTree& copy, const juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
                if (const float value = parameter->getValue(); value != 0.0f && value != 1.0f)
                    copy.getChildWithProperty ("id", toggle->paramID).setProperty (hostValueAttribute, value, nullptr);
    }

    void restoreSwitchValues (const juce::ValueTree& tree, juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
            {
                const auto saved = tree.getChildWithProperty ("id", toggle->paramID);
                const float value = saved.getProperty (hostValueAttribute, -1.0f);
                // only where it says what the saved switch says, so an edited file cannot disagree
                if (value >= 0.0f && value <= 1.0f && (value >= 0.5f) == toggle->get())
                    parameter->setValue (value);
            }
    }
} // namespace

void Processor::setWindowSize (int percent) noexcept
{
    if (windowSize::isChoice (percent))
        windowSizePercent.store (percent);
}

//==============================================================================
void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = state.copyState();
    // The values the plug-in plays with: a damaged project can leave a text in the tree (a
    // second value, no number) that loaded as one value and would load again as another.
    for (auto child : copy)
        if (auto* value = state.getRawParameterValue (child.getProperty ("id").toString()))
            child.setProperty ("value", value->load(), nullptr);
    const Learned l = learned();
    for (const auto& attribute : learnedAttributes)
        copy.setProperty (attribute.name, l.*attribute.field, nullptr);
    copy.setProperty (learnedInCopy, l.in, nullptr);
    copy.setProperty (windowSizeAttribute, windowSize(), nullptr);
    copy.setProperty (streamingServiceAttribute, streamingServiceAt (streamingService()).name, nullptr);
    copy.setProperty (matchWayAttribute, matchWayNames[(int) matchWay()], nullptr);
    keepSwitchValues (copy, *this);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto contents = savedState::read (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0);
    if (! contents)
        return;

    const auto tree = treeOf (*contents);
    state.replaceState (tree);
    restoreSwitchValues (tree, *this);

    // Tell the host and any open editor every value, changed or not. A damaged block can
    // carry a value that is no number at all, and a project saved before a parameter existed
    // carries none (the tree keeps what was playing): either returns to its default. Match is
    // for listening, never for a print: a project opens with it off, whatever it was saved with.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float value = ranged->getValue();
            const bool isSaved = tree.getChildWithProperty ("id", ranged->paramID).isValid();
            const bool isMatch = ranged->paramID == pid::match;
            ranged->setValueNotifyingHost (isSaved && std::isfinite (value) && ! isMatch ? value : ranged->getDefaultValue());
        }

    // Likewise a learned value that is no finite number would poison the make-up gain, so
    // it counts as missing.
    Learned loaded;
    for (const auto& attribute : learnedAttributes)
    {
        const double value = tree.getProperty (attribute.name, attribute.defaultOnLoad);
        loaded.*attribute.field = std::isfinite (value) ? value : attribute.defaultOnLoad;
    }

    const int size = tree.getProperty (windowSizeAttribute, windowSize::standard);
    windowSizePercent.store (windowSize::isChoice (size) ? size : windowSize::standard);
    setStreamingService (serviceNamed (tree.getProperty (streamingServiceAttribute).toString()));
    setMatchWay (tree.getProperty (matchWayAttribute).toString() == matchWayNames[(int) MatchWay::asStreamed] ? MatchWay::asStreamed : MatchWay::equallyLoud);

    pendingLearned.write (loaded);
    restoreOnPrepare.store (true);
    restoreRequested.store (true);
}

} // namespace plenth

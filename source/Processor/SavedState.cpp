// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor.h"
#include "WindowSize.h"

#include <algorithm>
#include <cmath>
#include <string_view>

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

    // A switch keeps the value a host gave it (0.333 means off, as 0 does) and a host checks
    // that it gets that value back; the saved value is 0 or 1, so the host's own goes beside
    // it. An older version ignores it.
    const juce::Identifier hostValueAttribute { "hostValue" };

    bool isWholeUtf8 (const juce::String& text)
    {
        return juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    /** Drops the later of any repeated attribute, here and below: the value tree reads the
        first and writes the last, so a damaged project would load one value and save another.
        Drops too any attribute whose name JUCE's parser cut inside a character: saved again,
        that name would make the whole block unreadable. */
    void dropRepeatedAndBrokenAttributes (juce::XmlElement& xml)
    {
        juce::StringArray names, values;
        for (int i = 0; i < xml.getNumAttributes(); ++i)
            if (const auto name = xml.getAttributeName (i); isWholeUtf8 (name) && ! names.contains (name))
            {
                names.add (name);
                values.add (xml.getAttributeValue (i));
            }
        if (names.size() != xml.getNumAttributes())
        {
            xml.removeAllAttributes();
            for (int i = 0; i < names.size(); ++i)
                xml.setAttribute (names[i], values[i]);
        }
        for (auto* child : xml.getChildIterator())
            dropRepeatedAndBrokenAttributes (*child);
    }

    /** Keeps only the PARAM elements directly inside the root, and nothing inside them, which
        is all the format has. The parameters find theirs by the id alone: a damaged element of
        another name (or text between them) would set one on loading and then save as
        something that loads as nothing, and one nested deeper is saved with a name that may
        not even be whole UTF-8. */
    void keepOnlyParameterElements (juce::XmlElement& xml)
    {
        for (auto* child = xml.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            if (child->hasTagName ("PARAM"))
                child->deleteAllChildElements();
            else
                xml.removeChildElement (child, true);
            child = next;
        }
    }

    /** Whether the text of a block framed as copyXmlToBinary frames it can go to JUCE's XML
        parser, which trusts it more than a damaged project deserves: it must be valid UTF-8 (a
        broken sequence at the end takes the parser past the end of the text) and hold no
        processing instruction but the declaration that opens it (one followed by text within
        an element sends the parser round in circles for ever). The format has neither. A block
        in another frame is left to getXmlFromBinary, which ignores it. */
    bool isReadableText (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != Processor::savedBlockMagic)
            return true;
        const auto length = std::min (sizeInBytes - 8, (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
        if (length <= 0)
            return true;
        const char* text = static_cast<const char*> (data) + 8;
        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return false;
        std::string_view rest (text, (size_t) length);
        rest = rest.substr (0, rest.find ('\0'));
        if (rest.starts_with ("<?"))
            rest.remove_prefix (std::min (rest.size(), rest.find ("?>")));
        return rest.find ("<?") == std::string_view::npos;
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
    keepSwitchValues (copy, *this);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isReadableText (data, sizeInBytes))
        return;
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateType))
        return;

    keepOnlyParameterElements (*xml);
    dropRepeatedAndBrokenAttributes (*xml);
    const auto tree = juce::ValueTree::fromXml (*xml);
    state.replaceState (tree);
    restoreSwitchValues (tree, *this);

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

    const int size = tree.getProperty (windowSizeAttribute, windowSize::standard);
    windowSizePercent.store (windowSize::isChoice (size) ? size : windowSize::standard);

    pendingLearned.write (loaded);
    restoreOnPrepare.store (true);
    restoreRequested.store (true);
}

} // namespace plenth

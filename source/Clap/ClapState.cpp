// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The state as the host keeps it: byte for byte what the VST3 keeps (the processor's own block
// and, behind it, the bypass in the form JUCE's VST3 client writes), so a project's plug-in
// moves between the two formats with everything it learned, its bypass included.
#include "ClapChanges.h"

#include <clap/ext/params.h>

#include <cstring>
#include <limits>
#include <optional>

namespace plenth::clap
{
namespace
{
    constexpr const char* privateDataName = "JUCEPrivateData";
    constexpr size_t privateNameLength = 15;
    static_assert (privateNameLength == std::char_traits<char>::length (privateDataName));

    /** The processor's block with JUCE's trailer: eight zero bytes, the bypass as a value
        tree, the tree's length and the trailer's name. */
    juce::MemoryBlock withBypass (juce::MemoryBlock block, bool bypassed)
    {
        juce::MemoryOutputStream trailer;
        trailer.writeInt64 (0);
        juce::ValueTree privateData (privateDataName);
        privateData.setProperty ("Bypass", bypassed, nullptr);
        privateData.writeToStream (trailer);
        trailer.writeInt64 ((juce::int64) (trailer.getDataSize() - sizeof (juce::int64)));
        trailer.write (privateDataName, privateNameLength);
        block.append (trailer.getData(), trailer.getDataSize());
        return block;
    }

    struct SplitState
    {
        size_t processorBytes;
        std::optional<bool> bypassed;
    };

    /** Where the processor's block ends in a state, and the bypass behind it if there is one.
        A block without the trailer (a processor's block on its own) is the processor's whole;
        a trailer whose length cannot be is left to the processor's reader, which refuses
        what it cannot read. */
    SplitState split (const char* bytes, size_t size)
    {
        constexpr size_t sizeField = sizeof (juce::uint64);
        if (size < privateNameLength + 2 * sizeField || std::memcmp (bytes + size - privateNameLength, privateDataName, privateNameLength) != 0)
            return { size, std::nullopt };
        juce::uint64 treeBytes = 0;
        std::memcpy (&treeBytes, bytes + size - privateNameLength - sizeField, sizeField);
        treeBytes = juce::ByteOrder::swapIfBigEndian (treeBytes);
        const size_t around = privateNameLength + 2 * sizeField;
        if (treeBytes > size - around)
            return { size, std::nullopt };
        const size_t processorBytes = size - around - (size_t) treeBytes;
        const auto tree = juce::ValueTree::readFromData (bytes + processorBytes + sizeField, (size_t) treeBytes);
        std::optional<bool> bypassed;
        if (tree.hasType (privateDataName))
            bypassed = (bool) tree.getProperty ("Bypass", false);
        return { processorBytes, bypassed };
    }
} // namespace

bool Plugin::save (const clap_ostream_t* stream)
{
    juce::MemoryBlock block;
    audioProcessor->getStateInformation (block);
    block = withBypass (std::move (block), bypass->get());
    const auto* bytes = static_cast<const char*> (block.getData());
    for (size_t written = 0; written < block.getSize();)
    {
        const auto n = stream->write (stream, bytes + written, block.getSize() - written);
        if (n <= 0)
            return false;
        written += (size_t) n;
    }
    return true;
}

bool Plugin::load (const clap_istream_t* stream)
{
    juce::MemoryOutputStream block;
    char buffer[4096];
    for (int64_t n; (n = stream->read (stream, buffer, sizeof buffer)) != 0;)
    {
        if (n < 0)
            return false;
        block.write (buffer, (size_t) n);
        if (block.getDataSize() > (size_t) std::numeric_limits<int>::max())
            return false;
    }
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto [processorBytes, bypassed] = split (bytes, block.getDataSize());
    {
        const juce::ScopedValueSetter<bool> asARescan (changes->isLoading, true);
        audioProcessor->setStateInformation (bytes, (int) processorBytes);
        if (bypassed)
            *bypass = *bypassed;
    }
    if (const auto* params = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS))
        params->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

} // namespace plenth::clap

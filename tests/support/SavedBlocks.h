// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Processor/StateReader.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace plenth::test
{

/** length bytes of text framed as a saved block is: the magic, the length, the text and a
    closing zero. */
inline juce::MemoryBlock framedAsSavedBlock (const void* text, std::uint32_t length)
{
    const std::uint32_t magic = savedState::magic;
    juce::MemoryBlock block;
    block.append (&magic, 4);
    block.append (&length, 4);
    block.append (text, length);
    block.append ("", 1);
    return block;
}

/** The block a fuzz input stands for: its bytes as they are when the first is even; otherwise
    the rest is the XML text, framed as a saved block is, so that changes reach the text. */
inline juce::MemoryBlock savedBlockFromFuzzInput (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (size == 0 || bytes[0] % 2 == 0)
        return { data, size };
    return framedAsSavedBlock (bytes + 1, (std::uint32_t) size - 1);
}

} // namespace plenth::test

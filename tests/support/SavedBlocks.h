// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Processor/Processor.h"

#include <cstdint>

namespace plenth::test
{

/** length bytes of text framed as a saved block is: the magic, the length, the text and a
    closing zero. */
inline juce::MemoryBlock framedAsSavedBlock (const void* text, std::uint32_t length)
{
    const std::uint32_t magic = Processor::savedBlockMagic;
    juce::MemoryBlock block;
    block.append (&magic, 4);
    block.append (&length, 4);
    block.append (text, length);
    block.append ("", 1);
    return block;
}

} // namespace plenth::test

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Processor/Processor.h"
#include "support/Signals.h"

namespace plenth::test
{

// Drives a Processor the way a host would: parameters are set by plain value, audio runs through
// processBlock piece by piece, and the state comes back as bytes. The lookup dereferences its
// result, so an id must exist in p.state.
inline juce::RangedAudioParameter& parameter (Processor& p, const juce::String& id)
{
    return *p.state.getParameter (id);
}

inline void setPlain (Processor& p, const juce::String& id, float plainValue)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
}

// audio is taken by value: processing overwrites this copy, and the caller's buffer keeps its
// samples.
inline void play (Processor& p, juce::AudioBuffer<float> audio, int blockSize = 512)
{
    juce::MidiBuffer midi;
    forEachBlock (audio, blockSize, [&] (auto& block)
                  { p.processBlock (block, midi); });
}

inline juce::MemoryBlock saved (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A -20 LUFS stereo tone. */
inline juce::AudioBuffer<float> song (double seconds) { return sine (2, seconds, 48000.0, 1000.0, 0.1); }

} // namespace plenth::test

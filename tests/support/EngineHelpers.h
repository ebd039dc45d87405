// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Engine/Controls.h"
#include "Engine/Engine.h"
#include "Signals.h"

namespace plenth::test
{

/** Water at its top, as the engine takes it (a fraction: 1 is 100 %). */
inline constexpr float topWater = (float) (controls::water.high / 100.0);

/** An engine prepared for a stream, ready to process. */
struct PreparedEngine : Engine
{
    explicit PreparedEngine (double rate = 48000.0, int maxBlock = 512, int numChannels = 2)
    {
        prepare (rate, maxBlock, numChannels);
    }
};

/** Runs audio through the engine in place, in consecutive blocks of blockSize samples. */
inline void play (Engine& engine, juce::AudioBuffer<float>& audio, const Params& params, bool learn = true, int blockSize = 512,
                  bool heardBefore = false)
{
    forEachBlock (audio, blockSize, [&] (auto& block)
                  { engine.process (block, params, learn, heardBefore); });
}

inline juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> c;
    c.makeCopyOf (b);
    return c;
}

} // namespace plenth::test

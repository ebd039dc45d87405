// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace plenth::test
{

/** A host's transport, playing from where it was put: the position the plug-in is told. */
struct PlayingTransport : juce::AudioPlayHead
{
    std::int64_t timeInSamples = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setTimeInSamples (timeInSamples);
        return position;
    }
};

} // namespace plenth::test

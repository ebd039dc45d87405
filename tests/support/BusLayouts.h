// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace plenth::test
{

/** Offers p the layouts a host may ask about: mono and stereo with input equal to output are
    accepted, everything else refused. Disabled buses only where the caller can offer them
    (a hosted VST3 instance is asked through its own bus arrangements). */
inline void expectMonoOrStereoInEqualToOutOnly (juce::AudioProcessor& p, bool withDisabledBuses)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool accepted;
        bool hasDisabledBus;
    } cases[] = {
        { Set::mono(), Set::mono(), true, false },
        { Set::stereo(), Set::stereo(), true, false },
        { Set::stereo(), Set::mono(), false, false },
        { Set::mono(), Set::stereo(), false, false },
        { Set::create5point1(), Set::create5point1(), false, false },
        { Set::createLCR(), Set::createLCR(), false, false },
        { Set::disabled(), Set::stereo(), false, true },
        { Set::disabled(), Set::mono(), false, true },
        { Set::stereo(), Set::disabled(), false, true },
    };
    for (const auto& c : cases)
    {
        if (c.hasDisabledBus && ! withDisabledBuses)
            continue;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

} // namespace plenth::test

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// A project's saved block, damaged in any way, loaded and then played: nothing crashes, every
// parameter and learned value is a number within its range, the output is finite, and what
// loaded saves and loads again as the same.
#include "FuzzInput.h"

#include "Processor/Processor.h"
#include "Processor/WindowSize.h"
#include "support/SavedBlocks.h"

#include <cmath>
#include <cstdlib>

using namespace plenth;

namespace
{
void checkWithinRanges (Processor& p, const char* when)
{
    for (auto* parameter : p.getParameters())
    {
        const float value = parameter->getValue();
        PLENTH_FUZZ_CHECK (value >= 0.0f && value <= 1.0f, "%s: %s at %g", when, parameter->getName (20).toRawUTF8(), (double) value);
    }
    const auto l = p.engine.learned();
    PLENTH_FUZZ_CHECK (l.in == NoLoudness || (l.in > lowestValidLoudness && l.in <= highestValidLoudness), "%s: learned %g LUFS", when, l.in);
    PLENTH_FUZZ_CHECK (std::isfinite (l.loss) && l.loss >= 0.0 && l.loss <= 20.0, "%s: learned loss %g dB", when, l.loss);
    PLENTH_FUZZ_CHECK (std::isfinite (l.seconds) && l.seconds >= 0.0, "%s: %g seconds learned", when, l.seconds);
    PLENTH_FUZZ_CHECK (windowSize::isChoice (p.windowSize()), "%s: a window of %d %%", when, p.windowSize());
}

void play (Processor& p)
{
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 8; ++b)
    {
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, 0.3f * (float) std::sin (0.0577 * (b * 512 + i)));
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                PLENTH_FUZZ_CHECK (std::isfinite (block.getSample (ch, i)), "the output is %g", (double) block.getSample (ch, i));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // the processor's parameters expect JUCE's message thread; no user's settings are read
    juce::MessageManager::getInstance();
    setenv ("XDG_CONFIG_HOME", "/nonexistent/plenth-fuzz", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto loaded = test::savedBlockFromFuzzInput (data, size);
    Processor p;
    p.setStateInformation (loaded.getData(), (int) loaded.getSize());
    play (p);
    checkWithinRanges (p, "loaded and played");

    // what the host saves now loads again as the same
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    Processor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    again.prepareToPlay (48000.0, 512);
    checkWithinRanges (again, "saved and loaded again");
    for (int i = 0; i < p.getParameters().size(); ++i)
        PLENTH_FUZZ_CHECK (again.getParameters()[i]->getValue() == p.getParameters()[i]->getValue(), "parameter %d comes back as %g, not %g", i,
                           (double) again.getParameters()[i]->getValue(), (double) p.getParameters()[i]->getValue());
    PLENTH_FUZZ_CHECK (again.windowSize() == p.windowSize(), "the window comes back at %d %%, not %d %%", again.windowSize(), p.windowSize());

    // whatever the reader took, the writer writes so that the reader takes it again, with the
    // same values: saved once more, the block reads as the same
    if (savedState::read (loaded.getData(), loaded.getSize()))
    {
        const auto first = savedState::read (saved.getData(), saved.getSize());
        PLENTH_FUZZ_CHECK (first.has_value(), "a block that loaded saved as one that does not load");
        juce::MemoryBlock savedAgain;
        again.getStateInformation (savedAgain);
        const auto second = savedState::read (savedAgain.getData(), savedAgain.getSize());
        PLENTH_FUZZ_CHECK (second.has_value() && second->root == first->root && second->parameters == first->parameters,
                           "loaded and saved again, the block reads differently");
    }
    return 0;
}

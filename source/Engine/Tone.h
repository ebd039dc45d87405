// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Biquad.h"

#include <array>
#include <cstddef>

namespace plenth
{

//==============================================================================
/** The tone stage: a fourth-order 22 Hz high-pass, a 300 Hz mud cut and low and high
    shelves that Sun tilts, all scaled by Water. Five sections per channel. */
class Tone
{
public:
    static constexpr int numSections = 5;

    void prepare (double sampleRate) noexcept;
    /** Clears the filter states and forces the next update to redesign. */
    void reset() noexcept;
    /** Redesigns when water (0..1) or sun (-1..1) moved by 0.002 or more. Audio thread. */
    void update (float water, float sun) noexcept;

    /** Filters one sample of each channel. */
    Double2 process (Double2 x) noexcept
    {
        for (auto& section : sections)
            x = section.process (x);
        return x;
    }

    /** Both channels always share the coefficients. */
    const BiquadCoefficients& section (int index) const noexcept { return sections[(size_t) index].coefficients(); }
    /** Corner of the high shelf, clamped below Nyquist for low sample rates. */
    double highShelfHz() const noexcept;

private:
    void design (double water, double sun) noexcept;

    double sampleRate = 48000.0;
    std::array<StereoBiquad, numSections> sections {};
    float lastToneWater = -1.0f, lastToneSun = -9.0f; // values no control takes
};

} // namespace plenth

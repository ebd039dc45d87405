// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Tone.h"
#include "Voicing.h"

#include <cmath>
#include <numbers>

namespace plenth
{
//==============================================================================
void Tone::prepare (double newSampleRate) noexcept
{
    // Storing the rate leaves the sections' coefficients as they were. After a rate change reset()
    // has to follow, or update() would return early for unmoved controls and keep filters designed
    // for the old rate.
    sampleRate = newSampleRate;
}

void Tone::reset() noexcept
{
    for (auto& s : sections)
        s.clearState();
    // Setting water alone is enough, because update() skips the design only when both controls are
    // close to their last values.
    lastToneWater = -1.0f;
}

double Tone::highShelfHz() const noexcept
{
    // Designed for 9 kHz; where Nyquist lies at or below that, the corner moves below it.
    constexpr double cornerHz = voicing::highShelfHz;
    // At 16 kHz the corner becomes 7.2 kHz; at 44.1 kHz it stays. A corner at or past Nyquist
    // would make the sine in design() zero or negative.
    return sampleRate / 2.0 <= cornerHz ? 0.45 * sampleRate : cornerHz;
}

void Tone::update (float water, float sun) noexcept
{
    // The distance is taken from the last designed values, not the last call's, so slow moves add
    // up: from 0.500, 0.501 is skipped but 0.503 redesigns.
    if (std::abs (water - lastToneWater) < 0.002f && std::abs (sun - lastToneSun) < 0.002f)
        return;

    lastToneWater = water;
    lastToneSun = sun;
    design (water, sun);
}

void Tone::design (double w, double s) noexcept
{
    // Audio EQ Cookbook designs; A is the square root of the linear gain.
    struct Angle
    {
        double c, sn;
    };
    const auto angle = [this] (double hz)
    {
        const double omega = 2.0 * std::numbers::pi * hz / sampleRate;
        return Angle { std::cos (omega), std::sin (omega) };
    };

    BiquadCoefficients highPass;
    {
        // Neither w nor s enters here, so this section changes only with the sample rate. Its b
        // coefficients sum to zero, which blocks DC.
        const auto [c, sn] = angle (voicing::highPassHz);
        const double alpha = sn / voicing::highPassTwiceQ;
        const double a0 = 1.0 + alpha;
        highPass.b0 = highPass.b2 = (1.0 + c) / 2.0 / a0;
        highPass.b1 = -(1.0 + c) / a0;
        highPass.a1 = -2.0 * c / a0;
        highPass.a2 = (1.0 - alpha) / a0;
    }

    BiquadCoefficients mudCut;
    {
        const auto [c, sn] = angle (voicing::mudCutHz);
        // Dividing by 40 gives the square root of the gain: -2 dB makes a about 0.891, and a * a
        // is about 0.794. At zero water a is 1 and the section passes audio unchanged.
        const double a = std::pow (10.0, voicing::mudCutDbPerWater * w / 40.0);
        const double alpha = sn / voicing::mudCutTwiceQ;
        const double a0 = 1.0 + alpha / a;
        mudCut.b0 = (1.0 + alpha * a) / a0;
        mudCut.b1 = mudCut.a1 = -2.0 * c / a0;
        mudCut.b2 = (1.0 - alpha * a) / a0;
        mudCut.a2 = (1.0 - alpha / a) / a0;
    }

    // At shelf slope 1 the cookbook's alpha reduces to sin / 2 * sqrt (2), whatever the gain.
    constexpr double slopeOneAlpha = 0.5 * 1.4142135623730951;

    BiquadCoefficients lowShelf;
    {
        const auto [c, sn] = angle (voicing::lowShelfHz);
        // Water multiplies the Sun term too, so at zero water Sun has no effect and the shelf is
        // flat.
        const double a = std::pow (10.0, (voicing::lowShelfDbPerWater + voicing::lowShelfDbPerSun * s) * w / 40.0);
        const double k = 2.0 * std::sqrt (a) * sn * slopeOneAlpha;
        const double a0 = (a + 1.0) + (a - 1.0) * c + k;
        lowShelf.b0 = a * ((a + 1.0) - (a - 1.0) * c + k) / a0;
        lowShelf.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0;
        lowShelf.b2 = a * ((a + 1.0) - (a - 1.0) * c - k) / a0;
        lowShelf.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c) / a0;
        lowShelf.a2 = ((a + 1.0) + (a - 1.0) * c - k) / a0;
    }

    BiquadCoefficients highShelf;
    {
        const auto [c, sn] = angle (highShelfHz());
        const double a = std::pow (10.0, (voicing::highShelfDbPerWater + voicing::highShelfDbPerSun * s) * w / 40.0);
        const double k = 2.0 * std::sqrt (a) * sn * slopeOneAlpha;
        // The cosine terms have the opposite signs to the low shelf's, which puts the gain above
        // the corner and leaves DC at unity.
        const double a0 = (a + 1.0) - (a - 1.0) * c + k;
        highShelf.b0 = a * ((a + 1.0) + (a - 1.0) * c + k) / a0;
        highShelf.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c) / a0;
        highShelf.b2 = a * ((a + 1.0) + (a - 1.0) * c - k) / a0;
        highShelf.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c) / a0;
        highShelf.a2 = ((a + 1.0) - (a - 1.0) * c - k) / a0;
    }

    // New coefficients take effect on the running states, without a click from clearing them.
    sections[0].setCoefficients (highPass);
    // The same second-order section twice in series doubles the attenuation in dB.
    sections[1].setCoefficients (highPass);
    sections[2].setCoefficients (mudCut);
    sections[3].setCoefficients (lowShelf);
    sections[4].setCoefficients (highShelf);
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace plenth::test
{

/** An independent true-peak reference: 16x oversampling by a 512-tap Kaiser-windowed sinc,
    flat to well under 0.001 dB up to 0.49 of the sample rate. Slow (keep signals short), and
    written apart from the product's filter on purpose. The first and last `half` samples
    of a buffer serve only as history. */
class ReferenceTruePeak
{
public:
    static constexpr int factor = 16;
    static constexpr int half = 256;

    ReferenceTruePeak()
    {
        const auto bessel = [] (double x)
        {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 60; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        constexpr double beta = 14.0;
        for (int p = 1; p < factor; ++p)
        {
            auto& h = phases[(size_t) p];
            h.resize (2 * half);
            const double d = (double) p / factor;
            for (int j = 0; j < 2 * half; ++j)
            {
                const double x = (j - (half - 1)) - d;
                const double r = x / half;
                const double sinc = std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
                h[(size_t) j] = sinc * bessel (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / bessel (beta);
            }
        }
    }

    /** Linear true peak of all channels. */
    double peak (const juce::AudioBuffer<float>& buffer) const
    {
        double best = 0.0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* x = buffer.getReadPointer (ch);
            for (int i = half - 1; i + half < buffer.getNumSamples(); ++i)
            {
                best = std::max (best, (double) std::abs (x[i]));
                for (int p = 1; p < factor; ++p)
                {
                    const auto& h = phases[(size_t) p];
                    double y = 0.0;
                    for (int j = 0; j < 2 * half; ++j)
                        y += h[(size_t) j] * x[i - (half - 1) + j];
                    best = std::max (best, std::abs (y));
                }
            }
        }
        return best;
    }

    double peakDb (const juce::AudioBuffer<float>& buffer) const { return 20.0 * std::log10 (peak (buffer)); }

private:
    std::array<std::vector<double>, factor> phases;
};

} // namespace plenth::test

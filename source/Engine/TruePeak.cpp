// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "TruePeak.h"

#include <numbers>

namespace plenth
{
//==============================================================================
const TruePeakTaps& tpTaps() noexcept
{
    static const TruePeakTaps taps = []
    {
        TruePeakTaps t {};
        for (int p = 0; p < 3; ++p)
        {
            const double d = (p + 1) / 4.0;
            double h[8];
            double sum = 0.0;
            for (int j = 0; j < 8; ++j)
            {
                const double x = (j - 3) - d;
                const double sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
                // Blackman window spanning -4 .. +4
                const double window = 0.42 + 0.5 * std::cos (std::numbers::pi * x / 4.0) + 0.08 * std::cos (std::numbers::pi * x / 2.0);
                h[j] = sinc * window;
                sum += h[j];
            }
            // each phase sums to one, so a constant interpolates to itself
            for (int j = 0; j < 8; ++j)
                t[(size_t) p][(size_t) j] = (float) (h[j] / sum);
        }
        return t;
    }();
    return taps;
}

double truePeakDb (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    const int numSamples = buffer.getNumSamples();
    const int end = (num >= 0 && start + num < numSamples) ? start + num : numSamples;
    if (buffer.getNumChannels() == 0 || start >= end)
        return NoLoudness;

    const auto& taps = tpTaps();
    const int first = start < 4 ? 3 : start;
    double peak = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = start; i < end; ++i)
            peak = std::max (peak, (double) std::abs (x[i]));

        for (int j = first; j + 4 < end; ++j)
            peak = std::max (peak, segmentPeak<float, double> (taps, x + j - 3));
    }

    return peak > 1.0e-10 ? 20.0 * std::log10 (peak) : NoLoudness;
}

//==============================================================================
void TruePeakMeter::reset() noexcept
{
    window.reset();
    hold = 0.0f;
}

void TruePeakMeter::process (const float* const* channelData, int numChannels, int numSamples) noexcept
{
    // The output meter works in double throughout, taps included. A single channel leaves
    // the second one silent, which adds nothing to the peak.
    const float* left = channelData[0];
    const float* right = numChannels > 1 ? channelData[1] : nullptr;
    // Segments below the hold cannot raise it, so they need not be interpolated.
    double peak = hold;
    for (int start = 0; start < numSamples; start += window.maxRun)
    {
        const int n = std::min (window.maxRun, numSamples - start);
        window.take (left + start, right != nullptr ? right + start : nullptr, n);
        for (int i = 0; i < n; ++i)
            if (window.bound (i) > peak)
                peak = std::max (peak, window.peak (i));
    }
    hold = std::max (hold, (float) peak);
}

double TruePeakMeter::holdDb() const noexcept
{
    return hold > 1.0e-10f ? 20.0 * std::log10 ((double) hold) : NoLoudness;
}

} // namespace plenth

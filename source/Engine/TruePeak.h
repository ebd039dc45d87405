// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace plenth
{

//==============================================================================
/** The 4x true-peak interpolation table: three fractional-delay phases (0.25, 0.5 and 0.75
    of a sample after w3) of eight taps each. Built once, thread-safely, on first use. */
using TruePeakTaps = std::array<std::array<float, 8>, 3>;
const TruePeakTaps& tpTaps() noexcept;

/** Peak of the segment from w[3] to w[4]: the largest of |w3| and the three interpolated
    values. Product and Sum choose the precision the caller's measurement is defined in. */
template <typename Product, typename Sum, typename Sample>
inline Sum segmentPeak (const TruePeakTaps& taps, const Sample* w) noexcept
{
    Sum peak = std::abs (static_cast<Sum> (w[3]));
    for (const auto& phase : taps)
    {
        Sum y = 0;
        for (int j = 0; j < 8; ++j)
            y += static_cast<Sum> (static_cast<Product> (phase[(size_t) j]) * static_cast<Product> (w[j]));
        peak = std::max (peak, std::abs (y));
    }
    return peak;
}

/** A run of new samples of two channels with the seven before it, and for each new sample
    a bound on the peak of the segment that starts four samples before it (its w3): the
    window's largest sample times the phases' largest summed tap magnitude. No interpolated
    value exceeds the bound, so callers interpolate only the segments whose bound passes the
    level they care about (a ceiling, a hold). The bounds of a run are found together, which
    the compiler vectorises. T is the precision the measurement is defined in. */
template <typename T>
class TruePeakWindow
{
public:
    static constexpr int maxRun = 64;

    TruePeakWindow() noexcept
    {
        double largestGain = 1.0; // |w3| itself
        for (const auto& phase : tpTaps())
        {
            double gain = 0.0;
            for (float tap : phase)
                gain += std::abs ((double) tap);
            largestGain = std::max (largestGain, gain);
        }
        // with room for the rounding of eight products and their sum
        boundGain = static_cast<T> (largestGain * (1.0 + 1.0e-5));
    }

    void reset() noexcept
    {
        std::fill (std::begin (left), std::end (left), 0.0f);
        std::fill (std::begin (right), std::end (right), 0.0f);
        runLength = 0;
    }

    /** Takes n (1 to maxRun) new samples of each channel; a null channel is silence. */
    void take (const float* newLeft, const float* newRight, int n) noexcept
    {
        // the last seven samples of the previous run move to the front
        std::copy (left + runLength, left + runLength + history, left);
        std::copy (right + runLength, right + runLength + history, right);
        runLength = n;
        std::copy (newLeft, newLeft + n, left + history);
        if (newRight != nullptr)
            std::copy (newRight, newRight + n, right + history);
        else
            std::fill (right + history, right + history + n, 0.0f);

        T largest[history + maxRun];
        for (int k = 0; k < history + n; ++k)
            largest[k] = std::max (std::abs (static_cast<T> (left[k])), std::abs (static_cast<T> (right[k])));
        for (int i = 0; i < n; ++i)
        {
            T m = largest[i];
            for (int j = 1; j <= history; ++j)
                m = std::max (m, largest[i + j]);
            bounds[i] = m * boundGain;
        }
    }

    /** No value of new sample i's segment exceeds this. */
    T bound (int i) const noexcept { return bounds[i]; }

    /** The peak of new sample i's segment over both channels. */
    T peak (int i) const noexcept
    {
        return std::max (segmentPeak<T, T> (tpTaps(), left + i), segmentPeak<T, T> (tpTaps(), right + i));
    }

private:
    static constexpr int history = 7;
    float left[history + maxRun] {}, right[history + maxRun] {};
    T bounds[maxRun] {};
    T boundGain = 1;
    int runLength = 0;
};

/** True-peak level in dBTP of samples start .. start+num-1 (num < 0: to the end) of all
    channels, or NoLoudness. Any thread. */
double truePeakDb (const juce::AudioBuffer<float>& buffer, int start, int num);

//==============================================================================
/** Hold of the output's four-point true peak. */
class TruePeakMeter
{
public:
    void reset() noexcept;
    void clearHold() noexcept { hold = 0.0f; }
    void process (const float* const* channelData, int numChannels, int numSamples) noexcept;
    /** Highest true peak since clearHold, dBTP, or NoLoudness. */
    double holdDb() const noexcept;

private:
    TruePeakWindow<double> window;
    float hold = 0.0f;
};

} // namespace plenth

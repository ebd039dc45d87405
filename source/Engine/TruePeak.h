// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace plenth
{

//==============================================================================
/** The true-peak interpolation: 4x oversampling by three fractional-delay phases (0.25, 0.5
    and 0.75 of a sample after the segment's first sample) of a Kaiser-windowed sinc. Forty
    taps keep each phase within 0.03 dB of an ideal delay up to 20 kHz at 44.1 kHz, where
    short filters read content near Nyquist decibels low and let overs through. */
constexpr int tpPhases = 3;
constexpr int tpTapCount = 40;
/** A segment runs from window sample tpCentre to the next one. */
constexpr int tpCentre = tpTapCount / 2 - 1;
/** How many samples a segment's first sample lies behind the newest sample of its window. */
constexpr int tpSegmentLag = tpTapCount - 1 - tpCentre;

using TruePeakTaps = std::array<std::array<float, tpTapCount>, tpPhases>;
/** Built once, thread-safely, on first use. */
const TruePeakTaps& tpTaps() noexcept;

/** No segment peak (segmentPeak) exceeds the largest sample of its window times this: the
    largest summed tap magnitude of any phase, or 1, with the parabola's 1.125. */
double tpLargestGain() noexcept;

/** A point of the oversampled signal refined by the parabola through it and its neighbours
    (magnitudes a, b, c, a quarter sample apart): where b is a local maximum, the vertex. Four
    points per sample alone read a peak midway between two of them up to 0.4 dB low near
    Nyquist; the vertex is within 0.05 dB. It never exceeds 1.125 b. */
template <typename T>
inline T refinedPeak (T a, T b, T c) noexcept
{
    a = std::abs (a);
    b = std::abs (b);
    c = std::abs (c);
    const T curvature = (b - a) + (b - c);
    const bool isVertex = b >= a && b >= c && curvature > T (0);
    return isVertex ? b + (c - a) * (c - a) / (T (8) * curvature) : b;
}

/** Peak of the segment from w[tpCentre] to the next sample. The oversampled points are that
    sample, the three interpolated values after it and the next sample; the value a quarter
    sample before the segment comes from w[-1], which must exist. Product and Sum choose the
    precision the caller's measurement is defined in. */
template <typename Product, typename Sum, typename Sample>
inline Sum segmentPeak (const TruePeakTaps& taps, const Sample* w) noexcept
{
    const auto interpolate = [] (const auto& phase, const Sample* x)
    {
        Sum y = 0;
        for (int j = 0; j < tpTapCount; ++j)
            y += static_cast<Sum> (static_cast<Product> (phase[(size_t) j]) * static_cast<Product> (x[j]));
        return y;
    };
    const Sum points[] = { interpolate (taps[2], w - 1), static_cast<Sum> (w[tpCentre]), interpolate (taps[0], w),
                           interpolate (taps[1], w), interpolate (taps[2], w), static_cast<Sum> (w[tpCentre + 1]) };
    Sum peak = 0;
    for (int k = 1; k <= 4; ++k)
        peak = std::max (peak, refinedPeak (points[k - 1], points[k], points[k + 1]));
    return peak;
}

/** A run of new samples of two channels with the history before it. For each new sample it
    knows a bound on the peak of the segment that starts tpSegmentLag samples earlier (the
    window's largest sample times tpLargestGain) and, on request, the segment's peak itself.
    The bound lets callers skip runs that cannot reach the level they care about (a ceiling,
    a hold); the peaks of a run are interpolated together, sample after sample in the inner
    loop, which the compiler turns into vector code. T is the precision the measurement is
    defined in. */
template <typename T>
class TruePeakWindow
{
public:
    static constexpr int maxRun = 64;

    TruePeakWindow() noexcept
    {
        for (size_t p = 0; p < (size_t) tpPhases; ++p)
            for (size_t j = 0; j < (size_t) tpTapCount; ++j)
                taps[p][j] = static_cast<T> (tpTaps()[p][j]);
        // with room for the rounding of the products and their sum
        boundGain = static_cast<T> (tpLargestGain() * (1.0 + 1.0e-5));
    }

    void reset() noexcept
    {
        std::fill (std::begin (left), std::end (left), T (0));
        std::fill (std::begin (right), std::end (right), T (0));
        runLength = 0;
    }

    /** Takes n (1 to maxRun) new samples of each channel; a null channel is silence. */
    void take (const float* newLeft, const float* newRight, int n) noexcept
    {
        // the history of the previous run moves to the front
        std::copy (left + runLength, left + runLength + history, left);
        std::copy (right + runLength, right + runLength + history, right);
        runLength = n;
        for (int i = 0; i < n; ++i)
        {
            left[history + i] = static_cast<T> (newLeft[i]);
            right[history + i] = newRight != nullptr ? static_cast<T> (newRight[i]) : T (0);
        }

        // the largest sample of each window, by doubling spans up to a power of two, then two
        // overlapping spans of that length
        T largest[history + maxRun];
        for (int k = 0; k < history + n; ++k)
            largest[k] = std::max (std::abs (left[k]), std::abs (right[k]));
        for (int span = 1; span < doublingSpan; span *= 2)
            for (int k = 0; k + span < history + n; ++k)
                largest[k] = std::max (largest[k], largest[k + span]);
        for (int i = 0; i < n; ++i)
            bounds[i] = std::max (largest[i], largest[i + windowLength - doublingSpan]) * boundGain;
    }

    /** No value of new sample i's segment exceeds this. */
    T bound (int i) const noexcept { return bounds[i]; }

    /** Whether any segment of the run may exceed level. */
    bool mayExceed (T level) const noexcept
    {
        for (int i = 0; i < runLength; ++i)
            if (bounds[i] > level)
                return true;
        return false;
    }

    /** Interpolates the peaks of the run's segments over both channels, for peak(). */
    void interpolate() noexcept
    {
        std::fill (peaks, peaks + runLength, T (0));
        accumulatePeaks (left);
        accumulatePeaks (right);
    }

    /** The peak of new sample i's segment over both channels, after interpolate(). */
    T peak (int i) const noexcept { return peaks[i]; }

private:
    /** Interpolates one phase for `count` windows starting at x. */
    void interpolate (const std::array<T, tpTapCount>& phase, const T* x, T* y, int count) const noexcept
    {
        std::fill (y, y + count, T (0));
        for (int j = 0; j < tpTapCount; ++j)
        {
            const T tap = phase[(size_t) j];
            const T* xj = x + j;
            for (int i = 0; i < count; ++i)
                y[i] += tap * xj[i];
        }
    }

    void accumulatePeaks (const T* channel) noexcept
    {
        // Window of new sample i starts at x + i; the point a quarter before its segment is
        // the previous window's last phase, so that phase runs one window earlier.
        const int n = runLength;
        const T* x = channel + 1;
        T quarter[maxRun], half[maxRun], threeQuarters[maxRun + 1];
        interpolate (taps[0], x, quarter, n);
        interpolate (taps[1], x, half, n);
        interpolate (taps[2], x - 1, threeQuarters, n + 1);

        for (int i = 0; i < n; ++i)
        {
            const T before = threeQuarters[i], start = x[i + tpCentre], end = x[i + tpCentre + 1];
            const T a = quarter[i], b = half[i], c = threeQuarters[i + 1];
            const T peak = std::max (std::max (refinedPeak (before, start, a), refinedPeak (start, a, b)),
                                     std::max (refinedPeak (a, b, c), refinedPeak (b, c, end)));
            peaks[i] = std::max (peaks[i], peak);
        }
    }

    static constexpr int windowLength = tpTapCount + 1; // one sample more for the point before
    static constexpr int history = windowLength - 1;
    static constexpr int doublingSpan = (int) std::bit_floor ((unsigned) windowLength);
    std::array<std::array<T, tpTapCount>, tpPhases> taps {};
    T left[history + maxRun] {}, right[history + maxRun] {};
    T bounds[maxRun] {}, peaks[maxRun] {};
    T boundGain = 1;
    int runLength = 0;
};

/** True-peak level in dBTP of samples start .. start+num-1 (num < 0: to the end) of all
    channels, or NoLoudness. Any thread. */
double truePeakDb (const juce::AudioBuffer<float>& buffer, int start, int num);

//==============================================================================
/** Hold of the output's true peak. */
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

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

/** The peak of a segment from its oversampled points, a quarter sample apart: the point
    before it, the four points of the segment and the first point of the next. The largest of
    the four is refined by the parabola through it and its neighbours: where it is a local
    maximum, the parabola's vertex. Four points per sample alone read a peak midway between
    two of them up to 0.4 dB low near Nyquist; the vertex is within 0.05 dB. The result never
    exceeds 1.125 times the largest point. */
template <typename T>
inline T refinedSegmentPeak (T before, T p0, T p1, T p2, T p3, T after) noexcept
{
    T a = std::abs (before), b = std::abs (p0), c = std::abs (p1);
    const T m1 = std::abs (p1), m2 = std::abs (p2), m3 = std::abs (p3), m4 = std::abs (after);
    // selects rather than branches, so that runs of segments vectorise
    a = m1 > b ? b : a, c = m1 > b ? m2 : c, b = m1 > b ? m1 : b;
    a = m2 > b ? m1 : a, c = m2 > b ? m3 : c, b = m2 > b ? m2 : b;
    a = m3 > b ? m2 : a, c = m3 > b ? m4 : c, b = m3 > b ? m3 : b;
    const T curvature = (b - a) + (b - c);
    const bool isVertex = b >= a && b >= c && curvature > T (0);
    const T lift = (c - a) * (c - a) / (T (8) * (isVertex ? curvature : T (1)));
    return isVertex ? b + lift : b;
}

/** Peak of the segment from w[tpCentre] to the next sample (refinedSegmentPeak of its
    points); the point a quarter sample before the segment comes from w[-1], which must exist.
    Product and Sum choose the precision the caller's measurement is defined in. */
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
    return refinedSegmentPeak (interpolate (taps[2], w - 1), static_cast<Sum> (w[tpCentre]), interpolate (taps[0], w),
                               interpolate (taps[1], w), interpolate (taps[2], w), static_cast<Sum> (w[tpCentre + 1]));
}

/** The three phases of n consecutive windows, the first starting at x, and the last phase of
    the window before it too (threeQuarters holds n + 1 values, from x - 1). Vectorised for the
    widest instruction set this processor has, with the same result on every one. */
void tpInterpolateRun (const TruePeakTaps& taps, const float* x, int n, float* quarter, float* half, float* threeQuarters) noexcept;

/** A run of new samples of two channels with the history before it. For each new sample it
    knows a bound on the peak of the segment that starts tpSegmentLag samples earlier (the
    window's largest sample times tpLargestGain) and, on request, the segment's peak itself.
    The bound lets callers skip runs that cannot reach the level they care about (a ceiling,
    a hold); the peaks of a run are interpolated together by tpInterpolateRun, in single
    precision. */
class TruePeakWindow
{
public:
    static constexpr int maxRun = 64;

    TruePeakWindow() noexcept
        : boundGain ((float) (tpLargestGain() * (1.0 + 1.0e-5))) // with room for the rounding of the sums
    {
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
        // the history of the previous run moves to the front
        std::copy (left + runLength, left + runLength + history, left);
        std::copy (right + runLength, right + runLength + history, right);
        runLength = n;
        for (int i = 0; i < n; ++i)
        {
            left[history + i] = newLeft[i];
            right[history + i] = newRight != nullptr ? newRight[i] : 0.0f;
        }

        // the largest sample of each window, by doubling spans up to a power of two, then two
        // overlapping spans of that length
        float largest[history + maxRun];
        for (int k = 0; k < history + n; ++k)
            largest[k] = std::max (std::abs (left[k]), std::abs (right[k]));
        for (int span = 1; span < doublingSpan; span *= 2)
            for (int k = 0; k + span < history + n; ++k)
                largest[k] = std::max (largest[k], largest[k + span]);
        for (int i = 0; i < n; ++i)
            bounds[i] = std::max (largest[i], largest[i + windowLength - doublingSpan]) * boundGain;
    }

    /** No value of new sample i's segment exceeds this. */
    float bound (int i) const noexcept { return bounds[i]; }

    /** Whether any segment of the run may exceed level. */
    bool mayExceed (float level) const noexcept
    {
        for (int i = 0; i < runLength; ++i)
            if (bounds[i] > level)
                return true;
        return false;
    }

    /** Interpolates the peaks of the run's segments over both channels, for peak(). */
    void interpolate() noexcept
    {
        std::fill (peaks, peaks + runLength, 0.0f);
        accumulatePeaks (left);
        accumulatePeaks (right);
    }

    /** The peak of new sample i's segment over both channels, after interpolate(). */
    float peak (int i) const noexcept { return peaks[i]; }

private:
    void accumulatePeaks (const float* channel) noexcept
    {
        // Window of new sample i starts at x + i; the point a quarter before its segment is
        // the previous window's last phase, so that phase runs one window earlier.
        const int n = runLength;
        const float* x = channel + 1;
        float quarter[maxRun], half[maxRun], threeQuarters[maxRun + 1];
        tpInterpolateRun (tpTaps(), x, n, quarter, half, threeQuarters);

        for (int i = 0; i < n; ++i)
            peaks[i] = std::max (peaks[i], refinedSegmentPeak (threeQuarters[i], x[i + tpCentre], quarter[i], half[i], threeQuarters[i + 1], x[i + tpCentre + 1]));
    }

    static constexpr int windowLength = tpTapCount + 1; // one sample more for the point before
    static constexpr int history = windowLength - 1;
    static constexpr int doublingSpan = (int) std::bit_floor ((unsigned) windowLength);
    float left[history + maxRun] {}, right[history + maxRun] {};
    float bounds[maxRun] {}, peaks[maxRun] {};
    float boundGain;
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
    TruePeakWindow window;
    float hold = 0.0f;
};

} // namespace plenth

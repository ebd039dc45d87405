// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"
#include "VectorMaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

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

/** The phases as they are evaluated, folded about the window's middle: phase 1 is symmetric
    and phase 2 is phase 0 reversed, so with s = w[j] + w[last - j] and d = w[j] - w[last - j]
    (j in the first half), phase 1 is the sum of middle[j] s, and phases 0 and 2 are E + O and
    E - O with E the sum of even[j] s and O that of odd[j] d: two thirds of the multiplies. */
struct TruePeakFolded
{
    static constexpr int size = tpTapCount / 2;
    std::array<float, size> even {}, odd {}, middle {};
};
const TruePeakFolded& tpFolded() noexcept;

/** The three interpolated values after w[tpCentre]: phases 0, 1 and 2 of the window at w.
    T is a float, a double or a vector of floats; every caller sums in this order. Folded is
    TruePeakFolded or the same taps spread over vector lanes. */
template <typename T, typename Folded, typename Load>
inline void tpInterpolate (const Folded& folded, Load&& load, T& quarter, T& half, T& threeQuarters) noexcept
{
    T even {}, odd {}, middle {};
    for (int j = 0; j < TruePeakFolded::size; ++j)
    {
        const T a = load (j), b = load (tpTapCount - 1 - j);
        const T sum = a + b, difference = a - b;
        even += folded.even[(size_t) j] * sum;
        odd += folded.odd[(size_t) j] * difference;
        middle += folded.middle[(size_t) j] * sum;
    }
    quarter = even + odd;
    half = middle;
    threeQuarters = even - odd;
}

/** No segment peak (segmentPeak) exceeds the largest sample of its window times this: the
    largest summed tap magnitude of any phase, or 1, with the parabola's 1.125. */
double tpLargestGain() noexcept;

/** |v| of a number or of each lane of a vector of floats, by clearing the sign bit as
    std::abs does, so that both give the same bits. */
template <typename T>
inline T magnitude (T v) noexcept
{
    if constexpr (std::is_floating_point_v<T>)
        return std::abs (v);
    else
    {
        using Bits = decltype (v < v); // lanes of integers as wide as the floats
        return (T) ((Bits) v & 0x7fffffff);
    }
}

/** The largest |sample| of n samples of two channels, four at a time. */
inline float largestMagnitude (const float* a, const float* b, int n) noexcept
{
    using Four = Vectors<4>::Float;
    const auto load = [] (const float* p)
    {
        Four v;
        std::memcpy (&v, p, sizeof v);
        return magnitude (v);
    };
    Four largest {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Four x = load (a + i), y = load (b + i);
        largest = largest < x ? x : largest;
        largest = largest < y ? y : largest;
    }
    float result = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));
    for (; i < n; ++i)
        result = std::max (result, std::max (std::abs (a[i]), std::abs (b[i])));
    return result;
}

/** The peak of a segment from its oversampled points, a quarter sample apart: the point
    before it, the four points of the segment and the first point of the next. The largest of
    the four is refined by the parabola through it and its neighbours: where it is a local
    maximum, the parabola's vertex. Four points per sample alone read a peak midway between
    two of them up to 0.4 dB low near Nyquist; the vertex is within 0.05 dB. The result never
    exceeds 1.125 times the largest point. */
template <typename T>
inline T refinedSegmentPeak (T before, T p0, T p1, T p2, T p3, T after) noexcept
{
    T a = magnitude (before), b = magnitude (p0), c = magnitude (p1);
    const T m1 = magnitude (p1), m2 = magnitude (p2), m3 = magnitude (p3), m4 = magnitude (after);
    // selects rather than branches, so that the same code runs on vectors of segments
    a = m1 > b ? b : a, c = m1 > b ? m2 : c, b = m1 > b ? m1 : b;
    a = m2 > b ? m1 : a, c = m2 > b ? m3 : c, b = m2 > b ? m2 : b;
    a = m3 > b ? m2 : a, c = m3 > b ? m4 : c, b = m3 > b ? m3 : b;
    const T zero {};
    const T curvature = (b - a) + (b - c);
    const auto isVertex = b >= a && b >= c && curvature > zero;
    const T lift = (c - a) * (c - a) / ((zero + 8.0f) * (isVertex ? curvature : zero + 1.0f));
    return isVertex ? b + lift : b;
}

/** Peak of the segment from w[tpCentre] to the next sample (refinedSegmentPeak of its
    points), computed in T; the point a quarter sample before the segment comes from w[-1],
    which must exist. */
template <typename T, typename Sample>
inline T segmentPeak (const Sample* w) noexcept
{
    const auto& folded = tpFolded();
    T unused, quarter, half, threeQuarters, before;
    tpInterpolate<T> (
        folded, [w] (int j)
        { return static_cast<T> (w[j - 1]); },
        unused, unused, before);
    tpInterpolate<T> (
        folded, [w] (int j)
        { return static_cast<T> (w[j]); },
        quarter, half, threeQuarters);
    return refinedSegmentPeak (before, static_cast<T> (w[tpCentre]), quarter, half, threeQuarters, static_cast<T> (w[tpCentre + 1]));
}

/** Raises peaks[i] to the peak of the segment of the window starting at x + i (for i below
    n, at most TruePeakWindow::maxRun), which is segmentPeak<float> (x + i) bit for bit.
    Vectorised for the widest instruction set this processor has, with the same result on
    every one. */
void tpRaiseRunPeaks (const float* x, int n, float* peaks) noexcept;

/** tpRaiseRunPeaks compiled for the instruction set of a vector width (widestLanes: 2, 4 or
    8 doubles), so that tests can run each one this processor has. */
using RunPeaks = void (*) (const float* x, int n, float* peaks) noexcept;
RunPeaks tpRunPeaksFor (int lanes) noexcept;

/** A run of new samples of two channels with the history before it. It knows a bound on the
    peaks of the run's segments (each starts tpSegmentLag samples before its new sample) and,
    on request, the peaks themselves. The bound lets callers skip runs that cannot reach the
    level they care about (a ceiling, a hold); the peaks of a run are interpolated together by tpInterpolateRun, in single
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
        silentRight = history;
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
        silentRight = newRight != nullptr ? 0 : std::min (silentRight + n, history + maxRun);

        // every segment of the run lies in windows within these samples
        bound = largestMagnitude (left, right, history + n) * boundGain;
    }

    /** Whether any segment of the run may exceed level: no segment peak exceeds the run's
        largest sample (with its history) times tpLargestGain. */
    bool mayExceed (float level) const noexcept { return bound > level; }

    /** Interpolates the peaks of the run's segments over both channels, for peak(). */
    void interpolate() noexcept
    {
        // New sample i's window starts at index 1 + i of the channel's samples; the window
        // before it, one earlier, gives the point a quarter sample before its segment.
        std::fill (peaks, peaks + runLength, 0.0f);
        tpRaiseRunPeaks (left + 1, runLength, peaks);
        // a channel that has been silence for the whole window (a mono stream's) raises nothing
        if (silentRight < history + runLength)
            tpRaiseRunPeaks (right + 1, runLength, peaks);
    }

    /** The peak of new sample i's segment over both channels, after interpolate(). */
    float peak (int i) const noexcept { return peaks[i]; }

private:
    static constexpr int windowLength = tpTapCount + 1; // one sample more for the point before
    static constexpr int history = windowLength - 1;
    float left[history + maxRun] {}, right[history + maxRun] {};
    float peaks[maxRun] {};
    float bound = 0.0f;
    float boundGain;
    int runLength = 0;
    int silentRight = history; // samples of the right channel that were silence, newest last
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
    /** What comes next does not follow on from what came before; the hold stays. */
    void clearWindow() noexcept { window.reset(); }
    void process (const float* const* channelData, int numChannels, int numSamples) noexcept;
    /** Highest true peak since clearHold, dBTP, or NoLoudness. */
    double holdDb() const noexcept;

private:
    TruePeakWindow window;
    float hold = 0.0f;
};

} // namespace plenth

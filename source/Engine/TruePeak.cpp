// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later

// Wide vectors pass only between inline functions compiled into one version, so how they
// would be passed without AVX does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "TruePeak.h"
#include "VectorMaths.h"

#include <cstring>
#include <numbers>

namespace plenth
{
namespace
{
    // Kaiser window shape: passband error and roll-off near Nyquist balanced for forty taps.
    constexpr double kaiserBeta = 6.0;

    double besselI0 (double x) noexcept
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 40; ++k)
        {
            const double half = x / (2.0 * k);
            term *= half * half;
            sum += term;
        }
        return sum;
    }

    using Lanes = Vectors<8>::Float;
    constexpr int lanes = 8;

    /** The folded taps, each already in every lane, so that the kernel multiplies by them
        straight from memory. */
    struct FoldedLanes
    {
        std::array<Lanes, TruePeakFolded::size> even {}, odd {}, middle {};
    };

    FoldedLanes spreadOverLanes (const TruePeakFolded& f) noexcept
    {
        FoldedLanes l;
        for (size_t j = 0; j < (size_t) TruePeakFolded::size; ++j)
        {
            l.even[j] = Lanes {} + f.even[j];
            l.odd[j] = Lanes {} + f.odd[j];
            l.middle[j] = Lanes {} + f.middle[j];
        }
        return l;
    }

    // Built while the library loads, so that no audio thread builds it or waits on its guard.
    const FoldedLanes foldedLanes = spreadOverLanes (tpFolded());

    /** The run's peaks, for whichever instruction set the function it is inlined into is
        compiled for. Every version adds and multiplies in the same order as segmentPeak (no
        fused multiply-adds: the build keeps contraction off), so the widest gives the same
        peaks as the narrowest. */
    [[gnu::always_inline]] inline void raiseRunPeaks (const float* x, int n, float* peaks) noexcept
    {
        // Window k starts at x - 1 + k: window 0 gives only the point before the first
        // segment, windows 1 .. n are the run's. Eight windows at a time, in one register each.
        constexpr int maxWindows = TruePeakWindow::maxRun + 1;
        const auto& folded = tpFolded();
        const float* first = x - 1;
        const int count = n + 1;
        float quarters[maxWindows], halves[maxWindows], threeQuarters[maxWindows];
        const auto load = [](const float* p) __attribute__ ((always_inline))
        {
            Lanes v;
            std::memcpy (&v, p, sizeof v);
            return v;
        };
        const auto store = [](float* p, Lanes v) __attribute__ ((always_inline))
        {
            std::memcpy (p, &v, sizeof v);
        };

        int k = 0;
        for (; k + lanes <= count; k += lanes)
        {
            Lanes q, h, t;
            tpInterpolate<Lanes> (
                foldedLanes, [&](int j) __attribute__ ((always_inline)) { return load (first + k + j); },
                q, h, t);
            store (quarters + k, q);
            store (halves + k, h);
            store (threeQuarters + k, t);
        }
        for (; k < count; ++k)
            tpInterpolate<float> (
                folded, [ first, k ](int j) __attribute__ ((always_inline)) { return first[k + j]; },
                quarters[k], halves[k], threeQuarters[k]);

        // Segment i lies in window i + 1, after the last point of window i.
        const float* segmentStart = x + tpCentre;
        int i = 0;
        for (; i + lanes <= n; i += lanes)
        {
            const Lanes peak = refinedSegmentPeak (load (threeQuarters + i), load (segmentStart + i), load (quarters + i + 1),
                                                   load (halves + i + 1), load (threeQuarters + i + 1), load (segmentStart + i + 1));
            const Lanes old = load (peaks + i);
            store (peaks + i, old < peak ? peak : old);
        }
        for (; i < n; ++i)
            peaks[i] = std::max (peaks[i], refinedSegmentPeak (threeQuarters[i], segmentStart[i], quarters[i + 1], halves[i + 1],
                                                               threeQuarters[i + 1], segmentStart[i + 1]));
    }

    void raiseRunPeaksSse2 (const float* x, int n, float* peaks) noexcept { raiseRunPeaks (x, n, peaks); }
#if defined(__x86_64__) || defined(__i386__)
    [[gnu::target ("avx2")]] void raiseRunPeaksAvx2 (const float* x, int n, float* peaks) noexcept
    {
        raiseRunPeaks (x, n, peaks);
    }
    [[gnu::target ("avx512f")]] void raiseRunPeaksAvx512 (const float* x, int n, float* peaks) noexcept { raiseRunPeaks (x, n, peaks); }
#endif

    // Chosen while the library loads, once, for the widest instruction set this processor has.
    const RunPeaks widestRunPeaks = tpRunPeaksFor (widestLanes());
} // namespace

RunPeaks tpRunPeaksFor (int lanes) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (lanes >= 8)
        return raiseRunPeaksAvx512;
    if (lanes >= 4)
        return raiseRunPeaksAvx2;
#endif
    return raiseRunPeaksSse2;
}

void tpRaiseRunPeaks (const float* x, int n, float* peaks) noexcept
{
    widestRunPeaks (x, n, peaks);
}

//==============================================================================
const TruePeakTaps& tpTaps() noexcept
{
    static const TruePeakTaps taps = []
    {
        TruePeakTaps t {};
        const double halfSpan = tpTapCount / 2.0;
        for (int p = 0; p < tpPhases; ++p)
        {
            const double d = (p + 1) / 4.0;
            std::array<double, tpTapCount> h {};
            double sum = 0.0;
            for (int j = 0; j < tpTapCount; ++j)
            {
                const double x = (j - tpCentre) - d;
                const double sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
                const double r = x / halfSpan;
                const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
                h[(size_t) j] = sinc * window;
                sum += h[(size_t) j];
            }
            // each phase sums to one, so a constant interpolates to itself
            for (int j = 0; j < tpTapCount; ++j)
                t[(size_t) p][(size_t) j] = (float) (h[(size_t) j] / sum);
        }
        return t;
    }();
    return taps;
}

const TruePeakFolded& tpFolded() noexcept
{
    static const TruePeakFolded folded = []
    {
        TruePeakFolded f;
        const auto& taps = tpTaps();
        for (size_t j = 0; j < (size_t) TruePeakFolded::size; ++j)
        {
            const size_t mirror = (size_t) tpTapCount - 1 - j;
            f.even[j] = (float) (((double) taps[0][j] + taps[0][mirror]) / 2.0);
            f.odd[j] = (float) (((double) taps[0][j] - taps[0][mirror]) / 2.0);
            f.middle[j] = taps[1][j];
        }
        return f;
    }();
    return folded;
}

double tpLargestGain() noexcept
{
    static const double gain = []
    {
        double largest = 1.0; // the segment's own sample
        for (const auto& phase : tpTaps())
        {
            double sum = 0.0;
            for (float tap : phase)
                sum += std::abs ((double) tap);
            largest = std::max (largest, sum);
        }
        return largest * 1.125;
    }();
    return gain;
}

double truePeakDb (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    const int numSamples = buffer.getNumSamples();
    const int end = (num >= 0 && start + num < numSamples) ? start + num : numSamples;
    if (buffer.getNumChannels() == 0 || start >= end)
        return NoLoudness;

    // Segments need tpCentre + 1 samples of history and tpSegmentLag after their start.
    const int first = std::max (start, tpCentre + 1);
    double peak = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = start; i < end; ++i)
            peak = std::max (peak, (double) std::abs (x[i]));

        for (int j = first; j + tpSegmentLag < end; ++j)
            peak = std::max (peak, segmentPeak<double> (x + j - tpCentre));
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
    // A single channel leaves the second one silent, which adds nothing to the peak.
    const float* left = channelData[0];
    const float* right = numChannels > 1 ? channelData[1] : nullptr;
    // Segments below the hold cannot raise it, so they need not be interpolated.
    float peak = hold;
    for (int start = 0; start < numSamples; start += window.maxRun)
    {
        const int n = std::min (window.maxRun, numSamples - start);
        window.take (left + start, right != nullptr ? right + start : nullptr, n);
        if (! window.mayExceed (peak))
            continue;
        window.interpolate();
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, window.peak (i));
    }
    hold = peak;
}

double TruePeakMeter::holdDb() const noexcept
{
    return hold > 1.0e-10f ? 20.0 * std::log10 ((double) hold) : NoLoudness;
}

} // namespace plenth

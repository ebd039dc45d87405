// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// What a render holds besides the tone it was given: an FFT under a Kaiser window whose side
// lobes lie 160 dB down, read as the harmonics of the tone and everything else, the components
// at frequencies no harmonic has (what a nonlinearity folds back from above the Nyquist
// frequency).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace plenth::test
{

/** The power of each bin of n (a power of 2) samples under the window, bins 0 to n / 2. */
inline std::vector<double> powerSpectrum (const float* samples, int n, const std::vector<double>& window)
{
    std::vector<std::complex<double>> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = samples[i] * window[(size_t) i];
    // iterative radix-2, in double: its own noise lies some 300 dB down
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[(size_t) i], x[(size_t) j]);
    }
    for (int length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * M_PI / length;
        for (int start = 0; start < n; start += length)
            for (int k = 0; k < length / 2; ++k)
            {
                const auto w = std::polar (1.0, angle * k);
                const auto a = x[(size_t) (start + k)], b = x[(size_t) (start + k + length / 2)] * w;
                x[(size_t) (start + k)] = a + b;
                x[(size_t) (start + k + length / 2)] = a - b;
            }
    }
    std::vector<double> power ((size_t) n / 2 + 1);
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = std::norm (x[k]);
    return power;
}

/** A Kaiser window of n samples: beta 20 puts its side lobes 160 dB down. */
inline std::vector<double> kaiserWindow (int n, double beta = 20.0)
{
    std::vector<double> w ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double r = 2.0 * i / (n - 1) - 1.0;
        w[(size_t) i] = std::cyl_bessel_i (0.0, beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / std::cyl_bessel_i (0.0, beta);
    }
    return w;
}

/** The bins on either side of a component that its window spreads it over (beta 20). */
constexpr int windowReach = 12;

struct ToneAnalysis
{
    double nonHarmonicDbc = -400.0; // all that lies at no harmonic's frequency, relative to the tone
    double worstDbc = -400.0;       // the strongest such component, relative to the tone
    double worstHz = 0.0;
    std::vector<double> harmonicsDbc; // the 2nd, 3rd ... within the band
    double thdPlusNoiseDb = -400.0;   // everything but the tone, relative to it
};

/** What n samples (a power of 2) of a steady tone at toneHz hold, between lowHz and highHz. */
inline ToneAnalysis analyseTone (const float* samples, int n, double rate, double toneHz, double lowHz = 20.0, double highHz = 20000.0)
{
    const auto power = powerSpectrum (samples, n, kaiserWindow (n));
    const double binHz = rate / n;
    const auto sumAround = [&] (double hz)
    {
        const int centre = (int) std::lround (hz / binHz);
        double sum = 0.0;
        for (int k = std::max (centre - windowReach, 0); k <= std::min (centre + windowReach, n / 2); ++k)
            sum += power[(size_t) k];
        return sum;
    };
    const double tone = sumAround (toneHz);
    const auto db = [&] (double p)
    { return 10.0 * std::log10 (std::max (p, 1e-300) / tone); };

    std::vector<bool> harmonic ((size_t) n / 2 + 1, false);
    for (double hz = 0.0; hz <= rate / 2 + windowReach * binHz; hz += toneHz)
    {
        const int centre = (int) std::lround (hz / binHz);
        for (int k = std::max (centre - windowReach, 0); k <= std::min (centre + windowReach, n / 2); ++k)
            harmonic[(size_t) k] = true;
    }
    ToneAnalysis analysis;
    double other = 0.0, notTone = 0.0, worst = 0.0;
    const int low = (int) std::ceil (lowHz / binHz), high = std::min ((int) (highHz / binHz), n / 2);
    for (int k = low; k <= high; ++k)
    {
        if (std::abs (k * binHz - toneHz) > windowReach * binHz)
            notTone += power[(size_t) k];
        if (harmonic[(size_t) k])
            continue;
        other += power[(size_t) k];
        if (power[(size_t) k] > worst)
        {
            worst = power[(size_t) k];
            analysis.worstHz = k * binHz;
        }
    }
    analysis.nonHarmonicDbc = db (other);
    analysis.worstDbc = db (worst);
    analysis.thdPlusNoiseDb = db (notTone);
    for (int h = 2; h * toneHz <= highHz; ++h)
        analysis.harmonicsDbc.push_back (db (sumAround (h * toneHz)));
    return analysis;
}

/** What a log sweep from f0 to f1 over `seconds` (starting at sample `start` of the render)
    holds at no harmonic's frequency, relative to the sweep itself, between 20 Hz and 20 kHz:
    frames of `frame` samples (a power of 2), in each the band the sweep and its harmonics
    crossed during the frame taken as theirs. */
inline double sweepNonHarmonicDbc (const float* samples, int length, double rate, double f0, double f1, double seconds, int start, int frame = 8192)
{
    const auto window = kaiserWindow (frame);
    const double binHz = rate / frame;
    double tone = 0.0, other = 0.0;
    const auto frequencyAt = [&] (double t)
    { return f0 * std::pow (f1 / f0, std::clamp (t / seconds, 0.0, 1.0)); };
    for (int at = start; at + frame <= std::min (length, start + (int) (seconds * rate)); at += frame / 2)
    {
        const auto power = powerSpectrum (samples + at, frame, window);
        const double from = frequencyAt ((at - start) / rate), to = frequencyAt ((at - start + frame) / rate);
        const auto nearHarmonic = [&] (double hz)
        {
            for (int h = 1; h * from <= rate / 2 + windowReach * binHz; ++h)
                if (hz >= h * from - windowReach * binHz && hz <= h * to + windowReach * binHz)
                    return h;
            return 0;
        };
        for (int k = (int) std::ceil (20.0 / binHz); k <= (int) (20000.0 / binHz); ++k)
        {
            const int h = nearHarmonic (k * binHz);
            if (h == 1)
                tone += power[(size_t) k];
            else if (h == 0)
                other += power[(size_t) k];
        }
    }
    return 10.0 * std::log10 (std::max (other, 1e-300) / tone);
}

} // namespace plenth::test

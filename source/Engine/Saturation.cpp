// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// Wide vectors pass only between inline functions compiled into one AVX function, so how
// they would be passed without AVX does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "Saturation.h"
#include "VectorMaths.h"
#include "Voicing.h"

#include <algorithm>
#include <cstring>

namespace plenth
{
//==============================================================================
namespace
{
    // Two half-band filters, windowed sincs (Kaiser) of linear phase. A half-band's odd taps
    // are 0 but the centre one, 0.5, so only its even taps are kept, and of them the first
    // half (they are symmetric), doubled: as an interpolator it gains 2, and as a decimator
    // it halves them again.
    //
    // The sharp one works at twice the stream's rate: 67 taps, beta 8.6; flat to 0.0004 dB up
    // to 0.208 of the rate (20 kHz at twice 48 kHz), 86.4 dB down from 0.292 (28 kHz).
    constexpr int sharpTaps = 34;
    constexpr float sharpTwice[sharpTaps / 2] = {
        2 * 1.2853102394261424e-05f,
        2 * -6.40545178826681e-05f,
        2 * 0.00018087470654387975f,
        2 * -0.00040729055885159313f,
        2 * 0.0008028014186583056f,
        2 * -0.0014443571118563636f,
        2 * 0.0024285435533872688f,
        2 * -0.0038751504954078987f,
        2 * 0.005934480482225105f,
        2 * -0.008803251259321984f,
        2 * 0.012759608059183001f,
        2 * -0.018242395349018843f,
        2 * 0.02604348328232638f,
        2 * -0.0378377115646231f,
        2 * 0.05799174187682234f,
        2 * -0.10261110006183323f,
        2 * 0.31713045866822714f,
    };
    // The wide one works at four times the rate, between the sharp one and the curve: 23 taps,
    // beta 7.2; flat to 0.002 dB up to 0.146 of its rate (28 kHz at four times 48 kHz), 72.9 dB
    // down from 0.354 (68 kHz), where the images and harmonics that would fold under 28 kHz lie.
    constexpr int wideTaps = 12;
    constexpr float wideTwice[wideTaps / 2] = {
        2 * -0.00014260335436635824f,
        2 * 0.0022232332619241653f,
        2 * -0.010046314435261631f,
        2 * 0.030790744373382126f,
        2 * -0.08240180972872645f,
        2 * 0.3096280709611706f,
    };
    // A half-band of 2K + 2 even taps has its centre at 2K + 1 and delays by as many samples.
    constexpr int sharpK = sharpTaps / 2 - 1, wideK = wideTaps / 2 - 1;
    // The wide filters' two passes delay by 2 (2 wideK + 1) samples at four times the rate, half a
    // sample of the stream's short of a whole one: two samples more there make it whole.
    constexpr int widePad = 2;

    /** The most floats the chunk's stages reach past their end: one vector. */
    constexpr int slack = 16;

    // Vectors of floats as wide as 2, 4 or 8 doubles: each lane computes what the same scalar
    // code would, so every width gives the same samples.
    template <int width>
    struct FloatVectors;
    template <>
    struct FloatVectors<4>
    {
        using F = float __attribute__ ((vector_size (16)));
        using I = std::int32_t __attribute__ ((vector_size (16)));
    };
    template <>
    struct FloatVectors<8>
    {
        using F = float __attribute__ ((vector_size (32)));
        using I = std::int32_t __attribute__ ((vector_size (32)));
    };
    template <>
    struct FloatVectors<16>
    {
        using F = float __attribute__ ((vector_size (64)));
        using I = std::int32_t __attribute__ ((vector_size (64)));
    };

    template <int width>
    struct Floats : FloatVectors<width>
    {
        using F = typename FloatVectors<width>::F;

        [[gnu::always_inline]] static F load (const float* p) noexcept
        {
            F v;
            std::memcpy (&v, p, sizeof (v));
            return v;
        }
        [[gnu::always_inline]] static void store (float* p, F v) noexcept { std::memcpy (p, &v, sizeof (v)); }
    };

    /** out[i] = sum over j of c[j] in[i - j] for a symmetric filter of 2 half taps, of which c
        holds the first half, for i < n (rounded up to whole vectors): in has 2 half - 1
        samples of history before it. Each pair of inputs a tap weighs alike is added first;
        the sum runs in the same order in every lane. */
    template <int width, std::size_t half>
    [[gnu::always_inline]] inline void convolve (const float (&c)[half], const float* in, float* out, int n) noexcept
    {
        using V = Floats<width>;
        constexpr int last = 2 * (int) half - 1;
        for (int i = 0; i < n; i += width)
        {
            auto sum = (V::load (in + i) + V::load (in + i - last)) * c[0];
            for (int j = 1; j < (int) half; ++j)
                sum += (V::load (in + i - j) + V::load (in + i - last + j)) * c[(size_t) j];
            V::store (out + i, sum);
        }
    }

    /** e^x for x from -18 to 0, each lane to about a unit in the last place: x = k ln 2 + r,
        e^r from its series to r^7. */
    template <int width>
    [[gnu::always_inline]] inline typename Floats<width>::F expNegative (typename Floats<width>::F x) noexcept
    {
        using V = Floats<width>;
        using F = typename V::F;
        using I = typename V::I;
        constexpr float invLn2 = 1.44269504088896341f, ln2Hi = 0.693145751953125f, ln2Lo = 1.428606765330187e-06f;
        constexpr float shifter = 12582912.0f; // 1.5 * 2^23: added, it rounds to an integer
        const F shifted = x * invLn2 + shifter;
        const F k = shifted - shifter;
        const F r = (x - k * ln2Hi) - k * ln2Lo;
        const F p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720 + r * (1.0f / 5040)))))));
        const I exponent = (__builtin_convertvector(k, I) + 127) << 23;
        return p * (F) exponent;
    }

    /** The curve's departure from the signal, tanh (drive y) / drive - y, of each lane. */
    template <int width>
    [[gnu::always_inline]] inline typename Floats<width>::F departure (typename Floats<width>::F y) noexcept
    {
        using F = typename Floats<width>::F;
        constexpr float drive = voicing::saturationDrive;
        const F x = drive * y;
        const F magnitude = x < 0.0f ? -x : x;
        // Near zero the series: 1 - e^-2|x| would cancel there. From 9 on tanh is 1 in floats.
        const F xx = x * x;
        const F series = x + x * xx * (-1.0f / 3 + xx * (2.0f / 15 + xx * (-17.0f / 315)));
        const F t = expNegative<width> (-2.0f * (magnitude < 9.0f ? magnitude : 9.0f + F {}));
        const F ratio = (1.0f - t) / (1.0f + t);
        const F tanhOfX = magnitude < 0.125f ? series : (x < 0.0f ? -ratio : ratio);
        return tanhOfX / drive - y;
    }

    template <int width>
    [[gnu::always_inline]] inline void departures (const float* in, float* out, int n) noexcept
    {
        using V = Floats<width>;
        for (int i = 0; i < n; i += width)
            V::store (out + i, departure<width> (V::load (in + i)));
    }

    /** Moves the last `kept` samples of a line of `length` to its front. */
    void keepHistory (std::vector<float>& line, int kept, int length) noexcept
    {
        std::memmove (line.data(), line.data() + length, sizeof (float) * (size_t) kept);
    }

    /** The compressor's gains on one vector of samples of both channels, from one exponential. */
    template <int lanes>
    [[gnu::always_inline]] inline void gainFrames (float* y0, float* y1, const double* reductionDb) noexcept
    {
        using V = Vectors<lanes>;
        constexpr double ln10Over20 = 0.11512925464970228420;
        typename V::Double r;
        std::memcpy (&r, reductionDb, sizeof (r));
        const auto gains = __builtin_convertvector(expLanes (-r * ln10Over20), typename V::Float);
        for (float* y : { y0, y1 })
        {
            typename V::Float v;
            std::memcpy (&v, y, sizeof (v));
            v *= gains;
            std::memcpy (y, &v, sizeof (v));
        }
    }

    template <int lanes>
    [[gnu::always_inline]] inline void applyGains (float* ch0, float* ch1, const double* reductionDb, int numSamples) noexcept
    {
        int i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            gainFrames<lanes> (ch0 + i, ch1 + i, reductionDb + i);
        // The last few samples go through one vector padded with silence.
        if (const int rest = numSamples - i; rest > 0)
        {
            constexpr auto size = (size_t) lanes;
            float y0[size] {}, y1[size] {};
            double reduction[size] {};
            std::copy (ch0 + i, ch0 + numSamples, y0);
            std::copy (ch1 + i, ch1 + numSamples, y1);
            std::copy (reductionDb + i, reductionDb + numSamples, reduction);
            gainFrames<lanes> (y0, y1, reduction);
            std::copy (y0, y0 + rest, ch0 + i);
            std::copy (y1, y1 + rest, ch1 + i);
        }
    }

    /** The harmonics of one channel's n samples, at the stream's rate: the curve's departure
        computed at `factor` times the rate. */
    template <int width>
    [[gnu::always_inline]] inline void harmonicsOf (Saturation::Line& line, const float* signal, int n, int factor) noexcept
    {
        if (factor == 1)
        {
            // through a line of the saturation's own, which has room for a last whole vector
            std::copy (signal, signal + n, line.even.data());
            return departures<width> (line.even.data(), line.harmonics.data(), n);
        }

        // up to twice the rate: each sample's even neighbour from the sharp filter, its odd
        // one the sample itself, sharpK samples late
        float* sharpIn = line.sharpIn.data() + (sharpTaps - 1);
        std::copy (signal, signal + n, sharpIn);
        convolve<width> (sharpTwice, sharpIn, line.even.data(), n);
        std::copy (sharpIn - sharpK, sharpIn - sharpK + n, line.odd.data());
        keepHistory (line.sharpIn, sharpTaps - 1, n);

        int top = n; // samples of each phase at the curve's rate
        if (factor == 4)
        {
            // and up to four times it, through the wide filter
            float* wideIn = line.wideIn.data() + (wideTaps - 1);
            for (int i = 0; i < n; ++i)
            {
                wideIn[2 * i] = line.even[(size_t) i];
                wideIn[2 * i + 1] = line.odd[(size_t) i];
            }
            top = 2 * n;
            convolve<width> (wideTwice, wideIn, line.even.data(), top);
            std::copy (wideIn - wideK, wideIn - wideK + top, line.odd.data());
            keepHistory (line.wideIn, wideTaps - 1, top);
        }

        // the curve, on both phases; then down through the same filters
        const int evenHistory = factor == 4 ? wideTaps + widePad / 2 : sharpTaps - 1;
        const int oddHistory = factor == 4 ? wideK + 1 + widePad / 2 : sharpK + 1;
        float* curveEven = line.curveEven.data() + evenHistory;
        float* curveOdd = line.curveOdd.data() + oddHistory;
        departures<width> (line.even.data(), curveEven, top);
        departures<width> (line.odd.data(), curveOdd, top);

        float* middleEven = curveEven;
        float* middleOdd = curveOdd;
        if (factor == 4)
        {
            // a decimator adds its even inputs through the filter and its odd one at the centre
            float* middle = line.even.data(); // free again
            convolve<width> (wideTwice, curveEven - widePad / 2, middle, top);
            middleEven = line.middleEven.data() + (sharpTaps - 1);
            middleOdd = line.middleOdd.data() + (sharpK + 1);
            for (int i = 0; i < n; ++i)
            {
                const int m = 2 * i;
                middleEven[i] = 0.5f * (middle[m] + curveOdd[m - wideK - 1 - widePad / 2]);
                middleOdd[i] = 0.5f * (middle[m + 1] + curveOdd[m + 1 - wideK - 1 - widePad / 2]);
            }
            keepHistory (line.curveEven, evenHistory, top);
            keepHistory (line.curveOdd, oddHistory, top);
        }

        float* harmonics = line.harmonics.data();
        convolve<width> (sharpTwice, middleEven, harmonics, n);
        for (int i = 0; i < n; ++i)
            harmonics[i] = 0.5f * (harmonics[i] + middleOdd[i - sharpK - 1]);
        if (factor == 4)
        {
            keepHistory (line.middleEven, sharpTaps - 1, n);
            keepHistory (line.middleOdd, sharpK + 1, n);
        }
        else
        {
            keepHistory (line.curveEven, sharpTaps - 1, n);
            keepHistory (line.curveOdd, sharpK + 1, n);
        }
    }

    template <int lanes>
    [[gnu::always_inline]] inline void saturateAll (Saturation::Line (&lines)[2], float* ch0, float* ch1, const double* reductionDb, int n, float amount,
                                                    int factor, int delay) noexcept
    {
        constexpr int width = 2 * lanes; // floats in a vector as wide as lanes doubles
        if (reductionDb != nullptr)
            applyGains<lanes> (ch0, ch1, reductionDb, n);
        float* channels[2] = { ch0, ch1 };
        for (int c = 0; c < 2; ++c)
        {
            auto& line = lines[c];
            float* y = channels[c];
            harmonicsOf<width> (line, y, n, factor);
            // the signal waits for its harmonics
            float* waiting = line.waiting.data();
            std::copy (y, y + n, waiting + delay);
            for (int i = 0; i < n; ++i)
                y[i] = waiting[i] + line.harmonics[(size_t) i] * amount;
            keepHistory (line.waiting, delay, n);
        }
    }

#if defined(__x86_64__) || defined(__i386__)
    [[gnu::target ("avx2")]] void saturateAvx2 (Saturation::Line (&lines)[2], float* ch0, float* ch1, const double* reductionDb, int n, float amount, int factor,
                                                int delay) noexcept
    {
        saturateAll<4> (lines, ch0, ch1, reductionDb, n, amount, factor, delay);
    }

    [[gnu::target ("avx512f")]] void saturateAvx512 (Saturation::Line (&lines)[2], float* ch0, float* ch1, const double* reductionDb, int n, float amount,
                                                     int factor, int delay) noexcept
    {
        saturateAll<8> (lines, ch0, ch1, reductionDb, n, amount, factor, delay);
    }
#endif
} // namespace

int widestLanes() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init(); // this may run while the library loads, before the runtime has asked
    if (__builtin_cpu_supports ("avx512f"))
        return 8;
    if (__builtin_cpu_supports ("avx2"))
        return 4;
#endif
    return 2;
}

int Saturation::oversamplingFor (double sampleRate) noexcept
{
    if (sampleRate <= 50000.0)
        return 4;
    return sampleRate <= 100000.0 ? 2 : 1;
}

int Saturation::delayFor (double sampleRate) noexcept
{
    switch (oversamplingFor (sampleRate))
    {
        case 4:
            return 2 * sharpK + 1 + (2 * (2 * wideK + 1) + widePad) / 4;
        case 2:
            return 2 * sharpK + 1;
        default:
            return 0;
    }
}

void Saturation::prepare (double sampleRate, int maxChunk)
{
    factor = oversamplingFor (sampleRate);
    delay = delayFor (sampleRate);
    maxLength = maxChunk;
    const auto length = [&] (int history, int samples)
    { return (size_t) (history + samples + slack); };
    for (auto& line : lines)
    {
        line.waiting.assign (length (delay, maxChunk), 0.0f);
        line.sharpIn.assign (length (sharpTaps - 1, maxChunk), 0.0f);
        line.wideIn.assign (length (wideTaps - 1, 2 * maxChunk), 0.0f);
        line.even.assign (length (0, 2 * maxChunk), 0.0f);
        line.odd.assign (length (0, 2 * maxChunk), 0.0f);
        line.curveEven.assign (length (sharpTaps, 2 * maxChunk), 0.0f);
        line.curveOdd.assign (length (sharpTaps, 2 * maxChunk), 0.0f);
        line.middleEven.assign (length (sharpTaps - 1, maxChunk), 0.0f);
        line.middleOdd.assign (length (sharpK + 1, maxChunk), 0.0f);
        line.harmonics.assign (length (0, maxChunk), 0.0f);
    }
}

void Saturation::reset() noexcept
{
    for (auto& line : lines)
        for (auto* part : { &line.waiting, &line.sharpIn, &line.wideIn, &line.even, &line.odd, &line.curveEven, &line.curveOdd, &line.middleEven,
                            &line.middleOdd, &line.harmonics })
            std::fill (part->begin(), part->end(), 0.0f);
}

void Saturation::process (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount, int lanes) noexcept
{
    // longer chunks than prepared for go in pieces
    for (int start = 0; start < numSamples; start += maxLength)
    {
        const int n = std::min (maxLength, numSamples - start);
        const double* reduction = reductionDb != nullptr ? reductionDb + start : nullptr;
#if defined(__x86_64__) || defined(__i386__)
        if (lanes >= 8)
        {
            saturateAvx512 (lines, ch0 + start, ch1 + start, reduction, n, amount, factor, delay);
            continue;
        }
        if (lanes >= 4)
        {
            saturateAvx2 (lines, ch0 + start, ch1 + start, reduction, n, amount, factor, delay);
            continue;
        }
#else
        juce::ignoreUnused (lanes);
#endif
        saturateAll<2> (lines, ch0 + start, ch1 + start, reduction, n, amount, factor, delay);
    }
}

} // namespace plenth

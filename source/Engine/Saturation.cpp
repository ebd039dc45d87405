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
    // One vector of samples of one channel: the compressor's gain, then tanh rounded to float
    // (tanhf to within its last bit) and mixed in by the amount.
    template <int lanes>
    [[gnu::always_inline]] inline void saturateGroup (float* y, typename Vectors<lanes>::Float gains, bool hasGains, float amount) noexcept
    {
        using V = Vectors<lanes>;
        constexpr float drive = voicing::saturationDrive;
        typename V::Float v;
        std::memcpy (&v, y, sizeof (v));
        if (hasGains)
            v *= gains;
        const auto shaped = __builtin_convertvector(tanhLanes (__builtin_convertvector(drive * v, typename V::Double)), typename V::Float);
        v = v + (shaped / drive - v) * amount;
        std::memcpy (y, &v, sizeof (v));
    }

    // One vector of samples of both channels, with their gains from one exponential.
    template <int lanes>
    [[gnu::always_inline]] inline void saturateFrames (float* y0, float* y1, const double* reductionDb, float amount) noexcept
    {
        using V = Vectors<lanes>;
        constexpr double ln10Over20 = 0.11512925464970228420;
        typename V::Float gains {};
        if (reductionDb != nullptr)
        {
            typename V::Double r;
            std::memcpy (&r, reductionDb, sizeof (r));
            gains = __builtin_convertvector(expLanes (-r * ln10Over20), typename V::Float);
        }
        saturateGroup<lanes> (y0, gains, reductionDb != nullptr, amount);
        saturateGroup<lanes> (y1, gains, reductionDb != nullptr, amount);
    }

    template <int lanes>
    [[gnu::always_inline]] inline void saturateAll (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount) noexcept
    {
        int i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            saturateFrames<lanes> (ch0 + i, ch1 + i, reductionDb != nullptr ? reductionDb + i : nullptr, amount);

        // The last few samples go through one vector padded with silence.
        if (const int rest = numSamples - i; rest > 0)
        {
            constexpr auto size = (size_t) lanes;
            float y0[size] {}, y1[size] {};
            double reduction[size] {};
            std::copy (ch0 + i, ch0 + numSamples, y0);
            std::copy (ch1 + i, ch1 + numSamples, y1);
            if (reductionDb != nullptr)
                std::copy (reductionDb + i, reductionDb + numSamples, reduction);
            saturateFrames<lanes> (y0, y1, reductionDb != nullptr ? reduction : nullptr, amount);
            std::copy (y0, y0 + rest, ch0 + i);
            std::copy (y1, y1 + rest, ch1 + i);
        }
    }

#if defined(__x86_64__) || defined(__i386__)
    [[gnu::target ("avx2")]] void saturateAvx2 (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount) noexcept
    {
        saturateAll<4> (ch0, ch1, reductionDb, numSamples, amount);
    }

    [[gnu::target ("avx512f")]] void saturateAvx512 (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount) noexcept
    {
        saturateAll<8> (ch0, ch1, reductionDb, numSamples, amount);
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

void compressAndSaturate (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount, int lanes) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (lanes >= 8)
        return saturateAvx512 (ch0, ch1, reductionDb, numSamples, amount);
    if (lanes >= 4)
        return saturateAvx2 (ch0, ch1, reductionDb, numSamples, amount);
#else
    juce::ignoreUnused (lanes);
#endif
    saturateAll<2> (ch0, ch1, reductionDb, numSamples, amount);
}

} // namespace plenth

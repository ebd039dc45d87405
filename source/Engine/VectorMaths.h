// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>

namespace plenth
{

/** Vectors of a number of doubles (and as many floats and 64-bit integers) in GCC and Clang
    vector extensions. Each lane computes exactly what the same scalar code computes: lanes
    only share the instructions. Four and eight lanes are for AVX2 and AVX-512 code. */
template <int lanes>
struct Vectors;
template <>
struct Vectors<2>
{
    using Double = double __attribute__ ((vector_size (16)));
    using Float = float __attribute__ ((vector_size (8)));
    using Bits = std::int64_t __attribute__ ((vector_size (16)));
};
template <>
struct Vectors<4>
{
    using Double = double __attribute__ ((vector_size (32)));
    using Float = float __attribute__ ((vector_size (16)));
    using Bits = std::int64_t __attribute__ ((vector_size (32)));
};
template <>
struct Vectors<8>
{
    using Double = double __attribute__ ((vector_size (64)));
    using Float = float __attribute__ ((vector_size (32)));
    using Bits = std::int64_t __attribute__ ((vector_size (64)));
};

/** Two doubles in one vector register: a stereo sample. */
using Double2 = Vectors<2>::Double;

/** e^x of each lane to within one unit in the last place (the classic fdlibm reduction by
    ln 2 and rational approximation), without a library call. x is clamped to -708 .. 709. */
template <typename Double>
[[gnu::always_inline]] inline Double expLanes (Double x) noexcept
{
    using Bits = typename Vectors<(int) (sizeof (Double) / sizeof (double))>::Bits;

    // x = k ln2 + r with |r| <= ln2 / 2, then e^r from a rational form with a degree-5
    // polynomial in r^2; ln2 is split so that k * ln2Hi is exact.
    constexpr double ln2Hi = 6.93147180369123816490e-01, ln2Lo = 1.90821492927058770002e-10;
    constexpr double invLn2 = 1.44269504088896338700e+00;
    constexpr double p1 = 1.66666666666666019037e-01, p2 = -2.77777777770155933842e-03,
                     p3 = 6.61375632143793436117e-05, p4 = -1.65339022054652515390e-06,
                     p5 = 4.13813679705723846039e-08;
    // Added to a number under 2^51, it leaves that number rounded to an integer in the low
    // bits of its representation.
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52

    x = x < -708.0 ? -708.0 + Double {} : x;
    x = x > 709.0 ? 709.0 + Double {} : x;

    const Double shifted = x * invLn2 + shifter;
    const Double k = shifted - shifter;
    const Double hi = x - k * ln2Hi;
    const Double lo = k * ln2Lo;
    const Double r = hi - lo;
    const Double rr = r * r;
    const Double c = r - rr * (p1 + rr * (p2 + rr * (p3 + rr * (p4 + rr * p5))));
    const Double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);

    const Bits exponent = (std::bit_cast<Bits> (shifted) - std::bit_cast<std::int64_t> (shifter) + 1023) << 52;
    return y * std::bit_cast<Double> (exponent); // y * 2^k
}

/** The most doubles per vector this processor computes with: 8 with AVX-512, 4 with AVX2,
    otherwise 2. */
int widestLanes() noexcept;

/** The sum of the squares of n samples of two channels, in doubles, without each addition
    waiting for the one before. */
inline double sumOfSquares (const float* left, const float* right, int n) noexcept
{
    Double2 even {}, odd {};
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        const Double2 a { left[i], right[i] }, b { left[i + 1], right[i + 1] };
        even += a * a;
        odd += b * b;
    }
    if (i < n)
    {
        const Double2 a { left[i], right[i] };
        even += a * a;
    }
    const Double2 sum = even + odd;
    return sum[0] + sum[1];
}

} // namespace plenth

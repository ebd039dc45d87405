// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// what every fuzz target defines, for libFuzzer or for the corpus replay
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace plenth::fuzz
{

/** The fuzzer's bytes taken as numbers, front to back; past the end everything reads 0. */
class FuzzInput
{
public:
    FuzzInput (const std::uint8_t* bytes, std::size_t size)
        : data (bytes)
        , remaining (size)
    {
    }

    bool empty() const noexcept { return remaining == 0; }

    std::uint32_t bits32()
    {
        std::uint32_t value = 0;
        const std::size_t n = remaining < 4 ? remaining : 4;
        std::memcpy (&value, data, n);
        data += n;
        remaining -= n;
        return value;
    }

    std::uint8_t byte() { return (std::uint8_t) bits32Of (1); }

    /** A whole number from low to high, both included. */
    int between (int low, int high)
    {
        const auto span = (std::uint32_t) (high - low) + 1u;
        return low + (int) ((span > 0xffffu ? bits32() : bits32Of (span > 0xffu ? 2 : 1)) % span);
    }

    /** A number from 0 to 1. */
    float unit() { return (float) bits32Of (2) / 65535.0f; }

    /** Four raw bytes as a float: any float at all, NaN and infinity among them. */
    float anyFloat()
    {
        const std::uint32_t b = bits32();
        float value;
        std::memcpy (&value, &b, sizeof value);
        return value;
    }

private:
    std::uint32_t bits32Of (std::size_t count)
    {
        std::uint32_t value = 0;
        const std::size_t n = remaining < count ? remaining : count;
        std::memcpy (&value, data, n);
        data += n;
        remaining -= n;
        return value;
    }

    const std::uint8_t* data;
    std::size_t remaining;
};

/** Stops the run where an invariant fails, so the fuzzer keeps the input that broke it. */
#define PLENTH_FUZZ_CHECK(condition, ...)                                \
    do                                                                   \
    {                                                                    \
        if (! (condition))                                               \
        {                                                                \
            std::fprintf (stderr, "invariant failed: %s: ", #condition); \
            std::fprintf (stderr, __VA_ARGS__);                          \
            std::fprintf (stderr, "\n");                                 \
            std::abort();                                                \
        }                                                                \
    } while (false)

} // namespace plenth::fuzz

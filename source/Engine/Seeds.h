// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace plenth
{

/** One loudness-target preset: everything the product says and shows of it. */
struct Seed
{
    const char* name;        // "Streaming"; the Seed parameter's choice and plenth-master's --seed, in lower case
    const char* description; // who it is for
    double lufs;             // the target loudness
    std::uint32_t colour;    // ARGB: the flowers that bloom at the target, and the seed's button
};

/** The presets, in the order of the Seed parameter's choices. */
inline constexpr Seed seedTable[] {
    { "Streaming", "Spotify, Apple Music, YouTube", -14.0, 0xffff6fa5 },
    { "Balanced", "louder, still open", -11.0, 0xffffbf3a },
    { "Club", "loud for DJ sets", -9.0, 0xff9b7bff },
};

constexpr std::span<const Seed> seeds() noexcept { return seedTable; }

/** The number of seeds, as the Seed parameter's largest index plus one. */
constexpr int numSeeds = (int) std::size (seedTable);

/** The seed at index, clamped into the table: any thread, any index. */
constexpr const Seed& seedAt (int index) noexcept { return seedTable[std::clamp (index, 0, numSeeds - 1)]; }

} // namespace plenth

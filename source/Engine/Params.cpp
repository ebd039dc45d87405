// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Params.h"

namespace plenth
{
//==============================================================================
const std::vector<Seed>& seeds()
{
    static const std::vector<Seed> table {
        { "Streaming", "Spotify, Apple Music, YouTube", -14.0 },
        { "Balanced", "louder, still open", -11.0 },
        { "Club", "loud for DJ sets", -9.0 },
    };
    return table;
}

Learned SharedLearned::load() const noexcept
{
    return { in.load (std::memory_order_relaxed), pre.load (std::memory_order_relaxed),
             loss.load (std::memory_order_relaxed), seconds.load (std::memory_order_relaxed) };
}

void SharedLearned::store (const Learned& l) noexcept
{
    in.store (l.in, std::memory_order_relaxed);
    pre.store (l.pre, std::memory_order_relaxed);
    loss.store (l.loss, std::memory_order_relaxed);
    seconds.store (l.seconds, std::memory_order_relaxed);
}

} // namespace plenth

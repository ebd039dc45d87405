// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Params.h"

namespace plenth
{
Learned SharedLearned::load() const noexcept
{
    return { in.load (std::memory_order_relaxed), loss.load (std::memory_order_relaxed), seconds.load (std::memory_order_relaxed) };
}

void SharedLearned::store (const Learned& l) noexcept
{
    in.store (l.in, std::memory_order_relaxed);
    loss.store (l.loss, std::memory_order_relaxed);
    seconds.store (l.seconds, std::memory_order_relaxed);
}

} // namespace plenth

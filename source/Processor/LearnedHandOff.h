// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../Engine/Params.h"

#include <atomic>
#include <cstdint>

namespace plenth
{

/** Carries a loaded Learned record from the message thread to the audio thread without a
    lock: a sequence counter that is odd while a write is under way. The reader never waits;
    a read that overlaps a write reports failure, and the caller tries again at its next
    block. So however many states load while audio runs, the audio thread takes a record
    that one load wrote whole, never a mix of two. */
class LearnedHandOff
{
public:
    /** Stores l. One writer at a time (the message thread). */
    void write (const Learned& l) noexcept
    {
        // The fields are released, so a reader that sees any of them also sees the odd
        // count before them. (No fences: ThreadSanitizer does not follow them.)
        const auto s = sequence.fetch_add (1, std::memory_order_acq_rel);
        in.store (l.in, std::memory_order_release);
        loss.store (l.loss, std::memory_order_release);
        seconds.store (l.seconds, std::memory_order_release);
        sequence.store (s + 2, std::memory_order_release);
    }

    /** Copies the record into l and returns true, or returns false (l unspecified) when a
        write overlapped the read. Any thread; never waits. */
    bool tryRead (Learned& l) const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
            return false;
        l.in = in.load (std::memory_order_acquire);
        l.loss = loss.load (std::memory_order_acquire);
        l.seconds = seconds.load (std::memory_order_acquire);
        return sequence.load (std::memory_order_relaxed) == before;
    }

private:
    std::atomic<std::uint64_t> sequence { 0 };
    std::atomic<double> in { NoLoudness }, loss { 0.0 }, seconds { 0.0 };
};

} // namespace plenth

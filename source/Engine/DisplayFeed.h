// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"

#include <algorithm>
#include <atomic>

namespace plenth
{

/** What the engine shows the window: a ring of display columns, one every 40 ms, and the
    latest readouts and learned values. The engine writes it on the audio thread through the
    non-const members; the window holds it by const reference and reads it on the message
    thread. No locks: every value is an atomic overwritten whole, and a column's ring index is
    published with release ordering after the column's values. */
class DisplayFeed
{
public:
    static constexpr int ringSize = 512;

    /** One display column: sample peaks in and out, and the output's momentary loudness. */
    struct Column
    {
        float inputPeak = 0.0f;
        float outputPeak = 0.0f;
        float loudness = (float) NoLoudness; // LUFS
    };

    /** The readouts as of the end of the last chunk processed. */
    struct Readouts
    {
        float inputShortTerm = (float) NoLoudness;       // LUFS
        float outputShortTerm = (float) NoLoudness;      // LUFS
        float outputIntegrated = (float) NoLoudness;     // LUFS, since the last meter reset
        float truePeakMax = (float) NoLoudness;          // dBTP, since the last meter reset
        float openColumnPeak = 0.0f;                     // the output's peak since the newest column
        float matchBeforeDb = 0.0f, matchAfterDb = 0.0f; // the levels Match plays Before and After at, dB
    };

    //==============================================================================
    // Audio thread (the engine)
    void pushColumn (const Column& c) noexcept
    {
        const int i = ringNext (newest.load (std::memory_order_relaxed));
        inputPeak[i].store (c.inputPeak, std::memory_order_relaxed);
        outputPeak[i].store (c.outputPeak, std::memory_order_relaxed);
        loudness[i].store (c.loudness, std::memory_order_relaxed);
        newest.store (i, std::memory_order_release);
    }

    void publish (const Readouts& r) noexcept
    {
        inputShortTerm.store (r.inputShortTerm, std::memory_order_relaxed);
        outputShortTerm.store (r.outputShortTerm, std::memory_order_relaxed);
        outputIntegrated.store (r.outputIntegrated, std::memory_order_relaxed);
        truePeakMax.store (r.truePeakMax, std::memory_order_relaxed);
        openColumnPeak.store (r.openColumnPeak, std::memory_order_relaxed);
        matchBeforeDb.store (r.matchBeforeDb, std::memory_order_relaxed);
        matchAfterDb.store (r.matchAfterDb, std::memory_order_relaxed);
    }

    void publishLearned (const Learned& l) noexcept
    {
        learnedIn.store (l.in, std::memory_order_relaxed);
        learnedLoss.store (l.loss, std::memory_order_relaxed);
        learnedSeconds.store (l.seconds, std::memory_order_relaxed);
    }

    //==============================================================================
    // Any thread. The fields of a snapshot are each whole, not necessarily from one chunk.
    Readouts readouts() const noexcept
    {
        return { inputShortTerm.load (std::memory_order_relaxed), outputShortTerm.load (std::memory_order_relaxed),
                 outputIntegrated.load (std::memory_order_relaxed), truePeakMax.load (std::memory_order_relaxed),
                 openColumnPeak.load (std::memory_order_relaxed), matchBeforeDb.load (std::memory_order_relaxed),
                 matchAfterDb.load (std::memory_order_relaxed) };
    }

    Learned learned() const noexcept
    {
        return { learnedIn.load (std::memory_order_relaxed), learnedLoss.load (std::memory_order_relaxed),
                 learnedSeconds.load (std::memory_order_relaxed) };
    }

    /** Reads the columns with a place of its own in the ring. Message thread. */
    class Reader
    {
    public:
        explicit Reader (const DisplayFeed& f) noexcept
            : feed (f)
        {
        }

        /** Calls take (const Column&) for the columns published since the previous call,
            oldest first, at most the newest maxColumns of them, and returns how many were
            published. The first call only learns where the ring stands and returns 0. A reader
            that falls a whole ring behind sees fewer columns than were published. */
        template <typename Take>
        int readSince (int maxColumns, Take&& take)
        {
            const int i = feed.newest.load (std::memory_order_acquire);
            if (last < 0)
                last = i;
            const int published = (i - last + ringSize) % ringSize;
            last = i;

            const int n = std::min (published, maxColumns);
            for (int r = i - n + 1; r <= i; ++r)
            {
                const int ring = (r + ringSize) % ringSize;
                take (Column { feed.inputPeak[ring].load (std::memory_order_relaxed), feed.outputPeak[ring].load (std::memory_order_relaxed),
                               feed.loudness[ring].load (std::memory_order_relaxed) });
            }
            return published;
        }

    private:
        const DisplayFeed& feed;
        int last = -1; // the ring index read last; -1: never read
    };

private:
    static int ringNext (int i) noexcept { return (i + 1) % ringSize; }

    // The columns are atomics read and written relaxed (plain loads and stores on the
    // processors we build for): a reader that acquired `newest` sees the columns up to it,
    // and the slot the audio thread rewrites a ring later is no data race.
    std::atomic<float> inputPeak[ringSize] {};
    std::atomic<float> outputPeak[ringSize] {};
    std::atomic<float> loudness[ringSize] {};
    std::atomic<int> newest { 0 };

    std::atomic<float> inputShortTerm { (float) NoLoudness };
    std::atomic<float> outputShortTerm { (float) NoLoudness };
    std::atomic<float> outputIntegrated { (float) NoLoudness };
    std::atomic<float> truePeakMax { (float) NoLoudness };
    std::atomic<float> openColumnPeak { 0.0f };
    std::atomic<float> matchBeforeDb { 0.0f }, matchAfterDb { 0.0f };
    std::atomic<double> learnedIn { NoLoudness }, learnedLoss { 0.0 }, learnedSeconds { 0.0 };
};

} // namespace plenth

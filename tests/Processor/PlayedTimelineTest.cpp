// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor/PlayedTimeline.h"

#include <gtest/gtest.h>

using namespace plenth;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr std::int64_t slot = 4800; // 100 ms

/** Plays [from, to) in host blocks; returns how many blocks were played before. */
int playRun (PlayedTimeline& timeline, std::int64_t from, std::int64_t to)
{
    int before = 0;
    for (std::int64_t t = from; t < to; t += block)
        before += timeline.play (t, (int) std::min<std::int64_t> (block, to - t)) ? 1 : 0;
    return before;
}

int blocksIn (std::int64_t from, std::int64_t to)
{
    return (int) ((to - from + block - 1) / block);
}
} // namespace

TEST (PlayedTimeline, APartCountsAsPlayedOnceItHasPlayedThroughFromItsStart)
{
    PlayedTimeline timeline;
    timeline.setRate (rate);
    EXPECT_EQ (playRun (timeline, 0, 10 * slot), 0) << "the first play is all new";
    EXPECT_EQ (playRun (timeline, 0, 10 * slot), blocksIn (0, 10 * slot)) << "played again from the start";
    EXPECT_EQ (playRun (timeline, 10 * slot, 12 * slot), 0) << "on past where it played";

    // A run that starts inside a slot leaves that slot unplayed, and so does one that stops
    // inside it (the host stopped, or gave no position).
    PlayedTimeline jumped;
    jumped.setRate (rate);
    playRun (jumped, slot + 1000, 3 * slot + 2000);
    jumped.interrupt();
    EXPECT_FALSE (jumped.play (slot, block));
    EXPECT_TRUE (jumped.play (2 * slot, block));
    EXPECT_FALSE (jumped.play (3 * slot, block));

    // A loop: the part between its ends is played, every time round after the first.
    PlayedTimeline loop;
    loop.setRate (rate);
    const std::int64_t loopStart = 20 * slot, loopEnd = 40 * slot;
    EXPECT_EQ (playRun (loop, loopStart, loopEnd), 0);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ (playRun (loop, loopStart, loopEnd), blocksIn (loopStart, loopEnd)) << "round " << round + 2;

    timeline.clear();
    EXPECT_EQ (playRun (timeline, 0, 10 * slot), 0) << "cleared: a new track";

    const std::int64_t beyond = PlayedTimeline::slots * slot;
    playRun (timeline, beyond, beyond + 4 * slot);
    EXPECT_EQ (playRun (timeline, beyond, beyond + 4 * slot), 0) << "beyond six hours every part counts as new";
    EXPECT_FALSE (timeline.play (-3 * slot, block)) << "nor is a position before the start remembered";

    timeline.setRate (rate);
    EXPECT_EQ (playRun (timeline, 0, 10 * slot), blocksIn (0, 10 * slot)) << "the same rate again keeps what was played";
    timeline.setRate (2.0 * rate);
    EXPECT_EQ (playRun (timeline, 0, 10 * slot), 0) << "another rate forgets it: its positions are other times";
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace plenth
{

//==============================================================================
/** The parts of the host's timeline that have played through the plug-in, in 100 ms slots, so
    that a part played again (a loop, the song from its start once more) is not learned twice:
    the loudness of a song and a half is not the song's. A slot counts once it has played from
    its start to its end without a jump. The storage is made with the object; asking and
    marking take no allocation, for the audio thread. */
class PlayedTimeline
{
public:
    static constexpr double slotSeconds = 0.1;
    static constexpr std::int64_t slots = 6 * 3600 * 10; // six hours; a later part always counts as new

    PlayedTimeline();

    /** Forgets everything played. */
    void clear() noexcept;
    /** The timeline's samples at this rate from now on: at another rate than before, what was
        played is forgotten, since its positions no longer say where it was. */
    void setRate (double sampleRate) noexcept;
    /** Takes a block that plays from sample start of the timeline for length samples: true if
        its start had played through before. */
    bool play (std::int64_t start, int length) noexcept;
    /** The host stopped or gave no position: the next block starts a new run. */
    void interrupt() noexcept { runEnd = -1; }

private:
    bool hasPlayed (std::int64_t slot) const noexcept;
    void markPlayed (std::int64_t slot) noexcept;

    std::vector<std::uint64_t> played;
    double slotLength = 0.0;                 // in samples; 0 before a rate is set
    std::int64_t runStart = -1, runEnd = -1; // the unbroken run of the blocks taken, in samples
};

} // namespace plenth

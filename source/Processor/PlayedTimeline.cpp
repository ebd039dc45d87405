// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayedTimeline.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
PlayedTimeline::PlayedTimeline()
    : played ((size_t) ((slots + 63) / 64), 0)
{
}

void PlayedTimeline::clear() noexcept
{
    std::fill (played.begin(), played.end(), 0);
    interrupt();
}

bool PlayedTimeline::hasPlayed (std::int64_t slot) const noexcept
{
    return slot >= 0 && slot < slots && (played[(size_t) (slot / 64)] >> (slot % 64) & 1) != 0;
}

void PlayedTimeline::markPlayed (std::int64_t slot) noexcept
{
    if (slot >= 0 && slot < slots)
        played[(size_t) (slot / 64)] |= std::uint64_t { 1 } << (slot % 64);
}

void PlayedTimeline::setRate (double sampleRate) noexcept
{
    const double length = sampleRate > 0.0 ? slotSeconds * sampleRate : 0.0;
    if (length != slotLength)
        clear();
    slotLength = length;
}

bool PlayedTimeline::play (std::int64_t start, int length) noexcept
{
    if (! (slotLength > 0.0) || length < 1)
        return false;
    const auto slotOf = [this] (std::int64_t sample)
    { return (std::int64_t) std::floor ((double) sample / slotLength); };

    if (start != runEnd)
        runStart = start;
    const std::int64_t end = start + length;
    runEnd = end;
    const bool wasPlayed = hasPlayed (slotOf (start));

    // the slots this block finishes, if the run has covered them from their start
    const std::int64_t firstWhole = (std::int64_t) std::ceil ((double) runStart / slotLength);
    for (std::int64_t slot = std::max (slotOf (start), firstWhole); (double) (slot + 1) * slotLength <= (double) end; ++slot)
        markPlayed (slot);
    return wasPlayed;
}

} // namespace plenth

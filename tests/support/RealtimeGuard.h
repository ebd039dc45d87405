// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace plenth::test
{

/** Counts heap allocations and mutex locks made by this thread while it lives. The test
    binary replaces the global operator new and interposes pthread_mutex_lock to do so. */
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    std::int64_t allocations() const noexcept;
    std::int64_t locks() const noexcept;

private:
    std::int64_t allocationsAtStart, locksAtStart;
};

} // namespace plenth::test

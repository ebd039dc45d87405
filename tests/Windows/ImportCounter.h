// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace plenth::test
{

/** Counts, on one thread, what a loaded DLL asks of Windows that an audio thread must never ask:
    heap memory (malloc, calloc, realloc, HeapAlloc and the like, which operator new comes to)
    and waiting (critical sections, slim reader/writer locks, waits on objects, sleeps). It
    rewrites the DLL's import table, so it sees every such call the DLL makes, and nothing of
    other modules. */
class ImportCounter
{
public:
    /** Patches the imports of the loaded DLL of that file name (null: of this program); false
        if it is not loaded. */
    static bool watch (const wchar_t* moduleName);

    /** Counts this thread's calls from now on (and no other thread's). */
    ImportCounter() noexcept;
    std::int64_t allocations() const noexcept;
    std::int64_t waits() const noexcept;

private:
    std::int64_t allocationsAtStart, waitsAtStart;
};

} // namespace plenth::test

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>

namespace plenth::master
{

/** The hidden files being made, for a handler of the program's stop (a signal, the console's
    Ctrl-C) to remove: what each file needs to be found again, in slots a handler can read
    without locks. A slot is free (0), being filled (1) or in use (2). */
template <typename File, std::size_t count>
class UnfinishedFiles
{
public:
    /** Takes a free slot and fills it (fill (File&)): its number, or -1 if every slot is taken
        (then the file is only not removed by a stop). */
    template <typename Fill>
    int remember (Fill&& fill) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            int expected = 0;
            if (slots[i].state.compare_exchange_strong (expected, 1))
            {
                fill (slots[i].file);
                slots[i].state.store (2);
                return (int) i;
            }
        }
        return -1;
    }

    /** The slot free again, and the number with it. */
    void forget (int& slot) noexcept
    {
        if (slot >= 0)
            slots[(std::size_t) slot].state.store (0);
        slot = -1;
    }

    /** Each file in use, for the handler: safe in a signal handler. */
    template <typename Remove>
    void removeAll (Remove&& remove) noexcept
    {
        for (auto& slot : slots)
            if (slot.state.load() == 2)
                remove (slot.file);
    }

private:
    struct Slot
    {
        std::atomic<int> state { 0 };
        File file {};
    };
    Slot slots[count];
};

} // namespace plenth::master

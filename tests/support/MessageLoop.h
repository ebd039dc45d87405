// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_events/juce_events.h>

namespace plenth::test
{

/** Runs the message loop until `done()` holds or ten seconds have passed, and says whether it
    holds. What reaches the message thread (a timer's frames, a latency a host hears of) can be
    slow on a machine loaded by sanitisers and other tests, so a test waits for it rather than
    for a fixed time. */
template <typename Condition>
bool dispatchUntil (Condition done, int limitMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

} // namespace plenth::test

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ClapPlugin.h"

#include <array>
#include <atomic>
#include <vector>

namespace plenth::clap
{

/** What the window changes (a knob turned, the can's pour with its gesture), kept for the host
    without locks: the message thread writes, and the thread that next hands the host its
    events (the audio thread's process, or a flush) reads. And the other way, what the host
    changes: in force at once where the processor reads it, and told to the window's
    listeners on the main thread, where telling them may lock. */
struct Plugin::ChangesFromTheWindow final : juce::AudioProcessorListener
{
    explicit ChangesFromTheWindow (Plugin& p);
    ~ChangesFromTheWindow() override;

    /** The host set a parameter (on the audio thread, or the main thread in a flush). */
    void takeFromTheHost (size_t index, double plain) noexcept;
    /** On the main thread: the listeners told of what the host set since they last were. */
    void tellListeners();

    struct Change
    {
        uint16_t type; // CLAP_EVENT_PARAM_VALUE, _GESTURE_BEGIN or _GESTURE_END
        clap_id id;
        double value; // plain, as the host has it
    };

    /** Hands each change kept to send, oldest first. */
    template <typename Send>
    void sendAll (Send&& send) noexcept
    {
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            send (ring[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            send (ring[(size_t) (scope.startIndex2 + i)]);
    }

    /** While a state loads, its values go to the host as a rescan, not as changes. */
    bool isLoading = false;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void keep (uint16_t type, int index, float normalised);

    Plugin& plugin;
    /** The normalised value the host last set, per parameter: its echo is not sent back. */
    std::vector<std::atomic<float>> fromTheHost;
    std::atomic<uint32_t> untold { 0 };
    static constexpr int capacity = 1024;
    juce::AbstractFifo fifo { capacity };
    std::array<Change, capacity> ring {};
};

} // namespace plenth::clap

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <clap/clap.h>

#include <memory>

namespace plenth::clap
{
class Plugin;

/** JUCE's message loop where the host runs its own. On Linux, JUCE's loop waits on file
    descriptors (its message queue, the X server's connection): they are handed to the host's
    loop (posix-fd-support), and the host's main thread, which calls the plug-in's window, is
    JUCE's message thread; a host without that support gets JUCE's loop on a thread of its
    own, and no window. On Windows the host's message pump serves JUCE's window as it is. */
class MessageLoop
{
public:
    explicit MessageLoop (Plugin& plugin);
    ~MessageLoop();

    /** Whether the window can be shown: JUCE's messages come on the host's main thread. */
    bool servesTheWindow() const noexcept;
    /** The host says a descriptor is ready. */
    void onFd (int fd);
    /** What JUCE has waiting, dispatched now. */
    void dispatchPending();

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

} // namespace plenth::clap

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "ClapMessageLoop.h"
#include "ClapPlugin.h"

#include <clap/ext/posix-fd-support.h>
#include <clap/ext/timer-support.h>

#if JUCE_LINUX || JUCE_BSD
    #include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace juce
{
// JUCE's own, in juce_linux_Messaging.cpp: one round of its loop, waiting for nothing
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

#include <algorithm>
#include <vector>

namespace plenth::clap
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** JUCE's loop on a thread of its own, for a host that has no loop to share. */
    class OwnMessageThread final : juce::Thread
    {
    public:
        OwnMessageThread()
            : juce::Thread ("KOV Plenth messages")
        {
            startThread();
        }
        ~OwnMessageThread() override { stopThread (2000); }

    private:
        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            while (! threadShouldExit())
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (1);
        }
    };
} // namespace

/** The descriptors JUCE waits on, registered with the host's loop for as long as an instance
    lives, and followed as JUCE adds and removes them. */
struct MessageLoop::Parts final : private juce::LinuxEventLoopInternal::Listener
{
    explicit Parts (Plugin& p)
        : plugin (p)
    {
        const auto* host = plugin.host;
        fds = plugin.hostExtension<clap_host_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
        timers = plugin.hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
        if (fds == nullptr || fds->register_fd == nullptr || fds->unregister_fd == nullptr)
        {
            fds = nullptr;
            ownThread = std::make_unique<juce::SharedResourcePointer<OwnMessageThread>>();
            return;
        }
        // the host's main thread is JUCE's message thread from now on
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        fdCallbacksChanged();
        // and a timer in case the host's loop passes over a descriptor while JUCE is busy
        if (timers != nullptr && ! timers->register_timer (host, 10, &timer))
            timer = CLAP_INVALID_ID;
    }

    ~Parts() override
    {
        if (fds == nullptr)
            return;
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        for (const int fd : registered)
            fds->unregister_fd (plugin.host, fd);
        if (timers != nullptr && timer != CLAP_INVALID_ID)
            timers->unregister_timer (plugin.host, timer);
    }

    void fdCallbacksChanged() override
    {
        const auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
        const auto isIn = [] (const std::vector<int>& list, int fd)
        { return std::find (list.begin(), list.end(), fd) != list.end(); };
        for (auto it = registered.begin(); it != registered.end();)
            if (! isIn (wanted, *it))
            {
                fds->unregister_fd (plugin.host, *it);
                it = registered.erase (it);
            }
            else
                ++it;
        for (const int fd : wanted)
            if (! isIn (registered, fd) && fds->register_fd (plugin.host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
                registered.push_back (fd);
    }

    Plugin& plugin;
    const clap_host_posix_fd_support_t* fds = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    clap_id timer = CLAP_INVALID_ID;
    std::vector<int> registered;
    std::unique_ptr<juce::SharedResourcePointer<OwnMessageThread>> ownThread;
};

MessageLoop::MessageLoop (Plugin& plugin)
    : parts (std::make_unique<Parts> (plugin))
{
}

MessageLoop::~MessageLoop() = default;

bool MessageLoop::servesTheWindow() const noexcept { return parts->fds != nullptr; }

void MessageLoop::onFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void MessageLoop::dispatchPending()
{
    if (parts->fds == nullptr)
        return;
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
#else
struct MessageLoop::Parts
{
};

MessageLoop::MessageLoop (Plugin&)
    : parts (std::make_unique<Parts>())
{
}

MessageLoop::~MessageLoop() = default;

bool MessageLoop::servesTheWindow() const noexcept { return true; }
void MessageLoop::onFd (int) {}
void MessageLoop::dispatchPending() {}
#endif

} // namespace plenth::clap

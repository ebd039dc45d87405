// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <clap/clap.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

/** A CLAP host of the tests' own, with nothing of JUCE in it: the file opened as a host opens
    it (dlopen or LoadLibrary, clap_entry, the factory), one instance created through the
    factory, and the host's side of the extensions the plug-in may ask for: thread check,
    timers, file descriptors (Linux), latency, parameters, state and the window. What the
    plug-in asks of the host is kept for the tests to read. */
namespace plenth::test::clap
{

/** The opened file and its entry, initialised; closed when it goes. */
class ClapFile
{
public:
    explicit ClapFile (const std::string& path);
    /** An entry linked into this program, as a file's would be. */
    explicit ClapFile (const clap_plugin_entry_t& linkedEntry);
    ~ClapFile();
    ClapFile (const ClapFile&) = delete;
    ClapFile& operator= (const ClapFile&) = delete;

    /** Empty if the file opened and its entry initialised; else why not. */
    const std::string& error() const noexcept { return problem; }
    const clap_plugin_factory_t* factory() const noexcept { return pluginFactory; }

private:
    void initialise (const char* path);

    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* pluginFactory = nullptr;
    std::string problem;
};

/** An event of the kinds the tests send or hear back, stored whole. */
union AnyEvent
{
    clap_event_header_t header;
    clap_event_param_value_t value;
    clap_event_param_gesture_t gesture;
    clap_event_transport_t transport;
};

/** Events for one call, sorted by the caller, with room set aside beforehand: the host's side of
    a process call allocates nothing. */
struct EventList
{
    EventList();
    void clear() noexcept { events.clear(); }
    void addValue (uint32_t time, clap_id id, double value);
    const clap_input_events_t* input() const noexcept { return &in; }
    const clap_output_events_t* output() noexcept { return &out; }

    std::vector<AnyEvent> events;

private:
    clap_input_events_t in;
    clap_output_events_t out;
};

/** What the plug-in asked of the host, in the order it came. */
struct HostRecord
{
    int latencyChanges = 0;
    int valueRescans = 0;
    int flushRequests = 0;
    std::atomic<int> callbackRequests { 0 };
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    /** Calls made on a thread the CLAP contract does not allow. */
    std::vector<std::string> wrongThreadCalls;
};

/** The host and one instance of the plug-in, created and initialised on this thread, which is
    the host's main thread from here on. A host may offer no file descriptor support (Linux). */
class ClapHost
{
public:
    ClapHost (const ClapFile& file, const char* pluginId, bool offersFileDescriptors = true);
    ~ClapHost();
    ClapHost (const ClapHost&) = delete;
    ClapHost& operator= (const ClapHost&) = delete;

    const clap_plugin_t* plugin() const noexcept { return instance; }
    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return instance != nullptr ? static_cast<const Extension*> (instance->get_extension (instance, id)) : nullptr;
    }

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    /** The audio in place, one call, as the host's audio thread: channels[ch] of frames
        samples; the transport at songSeconds if given, playing. Events come from events,
        what the plug-in sends back goes to sent. */
    clap_process_status process (float* const* channels, uint32_t channelCount, uint32_t frames, const EventList& events,
                                 double songSeconds = -1.0);
    /** The whole of a buffer in blocks of blockSize, the transport running from startSeconds
        (none if negative). The audio thread is this thread for the call. */
    void processAll (std::vector<std::vector<float>>& audio, uint32_t blockSize, double startSeconds = 0.0);

    std::vector<uint8_t> saveState();
    /** The state read back in pieces of at most piece bytes, as a host's stream may give. */
    bool loadState (const std::vector<uint8_t>& state, size_t piece = 1000);

    /** The host's main loop for a while: the plug-in's descriptors when ready, its timers when
        due, its callback when asked for. */
    void runMainLoop (int milliseconds);

    HostRecord record;
    EventList sent;

private:
    friend struct HostCalls;
    bool isMainThread() const noexcept { return std::this_thread::get_id() == mainThread; }
    void onWrongThread (const char* call);

    clap_host_t host;
    const clap_plugin_t* instance = nullptr;
    std::thread::id mainThread;
    bool offersFileDescriptors;
    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
        int64_t dueMs;
    };
    std::vector<Timer> timers;
    std::vector<int> fds;
    clap_id nextTimer = 1;
    bool isActive = false;
    double activeRate = 48000.0;
    std::atomic<bool> callbackWanted { false };
};

/** Whether this thread is inside a process call of a ClapHost. */
bool onAudioThread() noexcept;

} // namespace plenth::test::clap

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "ClapHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#ifdef _WIN32
    #include <windows.h>
#else
    #include <dlfcn.h>
    #include <poll.h>
#endif

namespace plenth::test::clap
{
namespace
{
    thread_local bool isProcessing = false;

    int64_t nowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }

    void* openLibrary (const std::string& path, std::string& error)
    {
#ifdef _WIN32
        std::wstring wide ((size_t) MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, nullptr, 0), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, wide.data(), (int) wide.size());
        void* library = (void*) LoadLibraryW (wide.c_str());
        if (library == nullptr)
            error = "LoadLibrary failed, error " + std::to_string (GetLastError());
#else
        void* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            error = dlerror();
#endif
        return library;
    }

    void* symbol (void* library, const char* name)
    {
#ifdef _WIN32
        return (void*) GetProcAddress ((HMODULE) library, name);
#else
        return dlsym (library, name);
#endif
    }

    void closeLibrary (void* library)
    {
#ifdef _WIN32
        FreeLibrary ((HMODULE) library);
#else
        dlclose (library);
#endif
    }
} // namespace

bool onAudioThread() noexcept { return isProcessing; }

//==============================================================================
ClapFile::ClapFile (const std::string& path)
{
    library = openLibrary (path, problem);
    if (library == nullptr)
        return;
    entry = static_cast<const clap_plugin_entry_t*> (symbol (library, "clap_entry"));
    if (entry == nullptr)
    {
        problem = "no clap_entry";
        return;
    }
    initialise (path.c_str());
}

ClapFile::ClapFile (const clap_plugin_entry_t& linkedEntry)
    : entry (&linkedEntry)
{
    initialise ("");
}

void ClapFile::initialise (const char* path)
{
    if (! clap_version_is_compatible (entry->clap_version) || ! entry->init (path))
    {
        problem = "clap_entry's init failed";
        entry = nullptr;
        return;
    }
    pluginFactory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (pluginFactory == nullptr)
        problem = "no plug-in factory";
}

ClapFile::~ClapFile()
{
    if (entry != nullptr)
        entry->deinit();
    if (library != nullptr)
        closeLibrary (library);
}

//==============================================================================
EventList::EventList()
{
    events.reserve (4096);
    in.ctx = out.ctx = this;
    in.size = [] (const clap_input_events_t* list)
    { return (uint32_t) static_cast<const EventList*> (list->ctx)->events.size(); };
    in.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t*
    {
        const auto& stored = static_cast<const EventList*> (list->ctx)->events;
        return index < stored.size() ? &stored[index].header : nullptr;
    };
    out.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event)
    {
        auto& stored = static_cast<EventList*> (list->ctx)->events;
        if (stored.size() == stored.capacity() || event->size > sizeof (AnyEvent))
            return false;
        AnyEvent copy;
        std::memcpy (&copy, event, event->size);
        stored.push_back (copy);
        return true;
    };
}

void EventList::addValue (uint32_t time, clap_id id, double value)
{
    AnyEvent event;
    std::memset (&event, 0, sizeof event);
    event.value.header = { sizeof (clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.value.param_id = id;
    event.value.note_id = event.value.port_index = event.value.channel = event.value.key = -1;
    event.value.value = value;
    events.push_back (event);
}

//==============================================================================
/** The host's side of each extension, as plain functions the plug-in calls. */
struct HostCalls
{
    static ClapHost& of (const clap_host_t* h) { return *static_cast<ClapHost*> (h->host_data); }

    static void onMain (const clap_host_t* h, const char* call)
    {
        if (! of (h).isMainThread())
            of (h).onWrongThread (call);
    }

    static const clap_host_thread_check_t threadCheck;
    static const clap_host_latency_t latency;
    static const clap_host_params_t params;
    static const clap_host_state_t state;
    static const clap_host_gui_t gui;
    static const clap_host_timer_support_t timers;
#ifndef _WIN32
    static const clap_host_posix_fd_support_t fds;
#endif

    static const void* extension ([[maybe_unused]] const clap_host_t* h, const char* id)
    {
        const struct
        {
            const char* id;
            const void* extension;
        } offered[] = {
            { CLAP_EXT_THREAD_CHECK, &threadCheck },
            { CLAP_EXT_LATENCY, &latency },
            { CLAP_EXT_PARAMS, &params },
            { CLAP_EXT_STATE, &state },
            { CLAP_EXT_GUI, &gui },
            { CLAP_EXT_TIMER_SUPPORT, &timers },
#ifndef _WIN32
            { CLAP_EXT_POSIX_FD_SUPPORT, of (h).offersFileDescriptors ? &fds : nullptr },
#endif
        };
        for (const auto& e : offered)
            if (std::strcmp (id, e.id) == 0)
                return e.extension;
        return nullptr;
    }
};

const clap_host_thread_check_t HostCalls::threadCheck {
    [] (const clap_host_t* h)
    { return of (h).isMainThread(); },
    [] (const clap_host_t*)
    { return onAudioThread(); },
};

const clap_host_latency_t HostCalls::latency {
    [] (const clap_host_t* h)
    {
        onMain (h, "latency.changed");
        ++of (h).record.latencyChanges;
    },
};

const clap_host_params_t HostCalls::params {
    [] (const clap_host_t* h, clap_param_rescan_flags flags)
    {
        onMain (h, "params.rescan");
        if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
            ++of (h).record.valueRescans;
    },
    [] (const clap_host_t* h, clap_id, clap_param_clear_flags)
    { onMain (h, "params.clear"); },
    [] (const clap_host_t* h)
    {
        if (onAudioThread())
            of (h).onWrongThread ("params.request_flush");
        ++of (h).record.flushRequests;
    },
};

const clap_host_state_t HostCalls::state { [] (const clap_host_t* h)
                                           { onMain (h, "state.mark_dirty"); } };

const clap_host_gui_t HostCalls::gui {
    [] (const clap_host_t* h)
    { onMain (h, "gui.resize_hints_changed"); },
    [] (const clap_host_t* h, uint32_t width, uint32_t height)
    {
        onMain (h, "gui.request_resize");
        of (h).record.resizeRequests.emplace_back (width, height);
        return true;
    },
    [] (const clap_host_t*)
    { return false; },
    [] (const clap_host_t*)
    { return false; },
    [] (const clap_host_t* h, bool)
    { onMain (h, "gui.closed"); },
};

const clap_host_timer_support_t HostCalls::timers {
    [] (const clap_host_t* h, uint32_t periodMs, clap_id* id)
    {
        onMain (h, "timer_support.register_timer");
        auto& host = of (h);
        *id = host.nextTimer++;
        host.timers.push_back ({ *id, std::max (periodMs, 1u), nowMs() + periodMs });
        return true;
    },
    [] (const clap_host_t* h, clap_id id)
    {
        onMain (h, "timer_support.unregister_timer");
        auto& timers = of (h).timers;
        const auto found = std::find_if (timers.begin(), timers.end(), [id] (const auto& t)
                                         { return t.id == id; });
        if (found == timers.end())
            return false;
        timers.erase (found);
        return true;
    },
};

#ifndef _WIN32
const clap_host_posix_fd_support_t HostCalls::fds {
    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t)
    {
        onMain (h, "posix_fd_support.register_fd");
        auto& fds = of (h).fds;
        if (std::find (fds.begin(), fds.end(), fd) != fds.end())
            return false;
        fds.push_back (fd);
        return true;
    },
    [] (const clap_host_t* h, int, clap_posix_fd_flags_t)
    {
        onMain (h, "posix_fd_support.modify_fd");
        return true;
    },
    [] (const clap_host_t* h, int fd)
    {
        onMain (h, "posix_fd_support.unregister_fd");
        auto& fds = of (h).fds;
        const auto found = std::find (fds.begin(), fds.end(), fd);
        if (found == fds.end())
            return false;
        fds.erase (found);
        return true;
    },
};
#endif

//==============================================================================
ClapHost::ClapHost (const ClapFile& file, const char* pluginId, bool fileDescriptors)
    : mainThread (std::this_thread::get_id())
    , offersFileDescriptors (fileDescriptors)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "KOV Plenth's test host";
    host.vendor = "Kovarin";
    host.url = "";
    host.version = "1";
    host.get_extension = HostCalls::extension;
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h)
    {
        auto& ours = HostCalls::of (h);
        ++ours.record.callbackRequests;
        ours.callbackWanted = true;
    };
    if (file.factory() == nullptr)
        return;
    instance = file.factory()->create_plugin (file.factory(), &host, pluginId);
    if (instance != nullptr && ! instance->init (instance))
    {
        instance->destroy (instance);
        instance = nullptr;
    }
}

ClapHost::~ClapHost()
{
    if (instance == nullptr)
        return;
    deactivate();
    instance->destroy (instance);
}

void ClapHost::onWrongThread (const char* call) { record.wrongThreadCalls.emplace_back (call); }

bool ClapHost::activate (double sampleRate, uint32_t maxFrames)
{
    isActive = instance->activate (instance, sampleRate, 1, maxFrames);
    activeRate = sampleRate;
    return isActive;
}

void ClapHost::deactivate()
{
    if (! isActive)
        return;
    instance->deactivate (instance);
    isActive = false;
}

clap_process_status ClapHost::process (float* const* channels, uint32_t channelCount, uint32_t frames, const EventList& events,
                                       double songSeconds)
{
    clap_audio_buffer_t in {}, out {};
    in.data32 = out.data32 = const_cast<float**> (channels);
    in.channel_count = out.channel_count = channelCount;
    clap_event_transport_t transport {};
    transport.header = { sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
    transport.song_pos_seconds = (clap_sectime) std::llround (songSeconds * (double) CLAP_SECTIME_FACTOR);

    clap_process_t call {};
    call.steady_time = -1;
    call.frames_count = frames;
    call.transport = songSeconds >= 0.0 ? &transport : nullptr;
    call.audio_inputs = &in;
    call.audio_outputs = &out;
    call.audio_inputs_count = call.audio_outputs_count = 1;
    call.in_events = events.input();
    call.out_events = sent.output();
    isProcessing = true;
    const auto status = instance->process (instance, &call);
    isProcessing = false;
    return status;
}

void ClapHost::processAll (std::vector<std::vector<float>>& audio, uint32_t blockSize, double startSeconds)
{
    const EventList none;
    std::vector<float*> channels (audio.size());
    const size_t length = audio.empty() ? 0 : audio[0].size();
    instance->start_processing (instance);
    for (size_t start = 0; start < length; start += blockSize)
    {
        for (size_t ch = 0; ch < audio.size(); ++ch)
            channels[ch] = audio[ch].data() + start;
        const auto frames = (uint32_t) std::min<size_t> (blockSize, length - start);
        process (channels.data(), (uint32_t) channels.size(), frames, none, startSeconds < 0.0 ? -1.0 : startSeconds + (double) start / activeRate);
    }
    instance->stop_processing (instance);
}

std::vector<uint8_t> ClapHost::saveState()
{
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    std::vector<uint8_t> bytes;
    clap_ostream_t stream { &bytes, [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
                            {
                                auto& into = *static_cast<std::vector<uint8_t>*> (s->ctx);
                                const auto* from = static_cast<const uint8_t*> (buffer);
                                into.insert (into.end(), from, from + size);
                                return (int64_t) size;
                            } };
    if (state == nullptr || ! state->save (instance, &stream))
        return {};
    return bytes;
}

bool ClapHost::loadState (const std::vector<uint8_t>& bytes, size_t piece)
{
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    struct Reading
    {
        const std::vector<uint8_t>& bytes;
        size_t piece, at = 0;
    } reading { bytes, piece };
    clap_istream_t stream { &reading, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
                            {
                                auto& r = *static_cast<Reading*> (s->ctx);
                                const size_t n = std::min ({ (size_t) size, r.piece, r.bytes.size() - r.at });
                                if (n > 0)
                                    std::memcpy (buffer, r.bytes.data() + r.at, n);
                                r.at += n;
                                return (int64_t) n;
                            } };
    return state != nullptr && state->load (instance, &stream);
}

void ClapHost::runMainLoop (int milliseconds)
{
#ifndef _WIN32
    const auto* fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
#endif
    const auto* timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    const int64_t end = nowMs() + milliseconds;
    for (int64_t now = nowMs(); now < end; now = nowMs())
    {
        int64_t wait = end - now;
        for (const auto& t : timers)
            wait = std::min (wait, std::max<int64_t> (t.dueMs - now, 0));
#ifdef _WIN32
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep ((DWORD) std::min<int64_t> (wait, 5));
#else
        std::vector<pollfd> polled;
        for (const int fd : fds)
            polled.push_back ({ fd, POLLIN, 0 });
        poll (polled.data(), (nfds_t) polled.size(), (int) std::min<int64_t> (wait, 5));
        for (const auto& p : polled)
            if (p.revents != 0 && fdSupport != nullptr)
                fdSupport->on_fd (instance, p.fd, CLAP_POSIX_FD_READ);
#endif
        now = nowMs();
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i].dueMs <= now && timerSupport != nullptr)
            {
                timers[i].dueMs = now + timers[i].periodMs;
                timerSupport->on_timer (instance, timers[i].id);
            }
        if (callbackWanted.exchange (false))
            instance->on_main_thread (instance);
    }
}

} // namespace plenth::test::clap

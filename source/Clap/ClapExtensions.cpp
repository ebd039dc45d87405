// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The extensions the plug-in offers, each a table of calls to the instance.
#include "ClapMessageLoop.h"
#include "ClapPlugin.h"
#include "ClapWindow.h"
#include "Editor/EditorLayout.h"

#include <clap/ext/audio-ports-config.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/posix-fd-support.h>
#include <clap/ext/render.h>
#include <clap/ext/state.h>
#include <clap/ext/tail.h>
#include <clap/ext/timer-support.h>

#include <cstring>

namespace plenth::clap
{
namespace
{
    // the window system the editor embeds in
#if JUCE_WINDOWS
    constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
#else
    constexpr const char* windowApi = CLAP_WINDOW_API_X11;
#endif

    const clap_plugin_audio_ports_t audioPortsExtension {
        [] (const clap_plugin_t*, bool)
        { return Plugin::portCount(); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        { return Plugin::of (p).portInfo (index, isInput, info); },
    };

    // mono or stereo, the input as the output; a config's id is its channel count
    const clap_plugin_audio_ports_config_t audioPortsConfigExtension {
        [] (const clap_plugin_t*)
        { return 2u; },
        [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config)
        {
            if (index > 1)
                return false;
            const uint32_t channels = index == 0 ? 2 : 1;
            const char* type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
            *config = {};
            config->id = channels;
            std::snprintf (config->name, sizeof config->name, "%s", channels == 1 ? "Mono" : "Stereo");
            config->input_port_count = config->output_port_count = 1;
            config->has_main_input = config->has_main_output = true;
            config->main_input_channel_count = config->main_output_channel_count = channels;
            config->main_input_port_type = config->main_output_port_type = type;
            return true;
        },
        [] (const clap_plugin_t* p, clap_id id)
        { return Plugin::of (p).selectLayout (id); },
    };

    const clap_plugin_params_t paramsExtension {
        [] (const clap_plugin_t* p)
        { return Plugin::of (p).parameterCount(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
        { return Plugin::of (p).parameterInfo (index, info); },
        [] (const clap_plugin_t* p, clap_id id, double* value)
        { return Plugin::of (p).parameterValue (id, value); },
        [] (const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t capacity)
        { return Plugin::of (p).valueToText (id, value, text, capacity); },
        [] (const clap_plugin_t* p, clap_id id, const char* text, double* value)
        { return Plugin::of (p).textToValue (id, text, value); },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        { Plugin::of (p).flush (in, out); },
    };

    const clap_plugin_state_t stateExtension {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream)
        { return Plugin::of (p).save (stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream)
        { return Plugin::of (p).load (stream); },
    };

    const clap_plugin_latency_t latencyExtension { [] (const clap_plugin_t* p)
                                                   { return Plugin::of (p).latency(); } };

    // the master ends with the input: no tail beyond the latency the host makes up for
    const clap_plugin_tail_t tailExtension { [] (const clap_plugin_t*)
                                             { return 0u; } };

    const clap_plugin_render_t renderExtension {
        [] (const clap_plugin_t*)
        { return false; },
        [] (const clap_plugin_t* p, clap_plugin_render_mode mode)
        {
            Plugin::of (p).setOffline (mode == CLAP_RENDER_OFFLINE);
            return true;
        },
    };

    const clap_plugin_posix_fd_support_t fdSupportExtension {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t)
        { Plugin::of (p).loop()->onFd (fd); },
    };

    const clap_plugin_timer_support_t timerSupportExtension {
        [] (const clap_plugin_t* p, clap_id)
        { Plugin::of (p).onMainThread(); },
    };

    /** The window goes into the host's, on its system. Whether it can be made at all is
        known only when it is created: a host that probes the window with a host of no
        extensions (as scanners do) must hear that there is one. */
    bool supports (const clap_plugin_t*, const char* api, bool floating)
    {
        return ! floating && api != nullptr && std::strcmp (api, windowApi) == 0;
    }

    const clap_plugin_gui_t guiExtension {
        supports,
        [] (const clap_plugin_t*, const char** api, bool* floating)
        {
            *api = windowApi;
            *floating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool floating)
        { return supports (p, api, floating) && Plugin::of (p).createWindow(); },
        [] (const clap_plugin_t* p)
        { Plugin::of (p).destroyWindow(); },
        [] (const clap_plugin_t*, double)
        { return false; }, // the window has sizes of its own to pick
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        {
            if (auto* w = Plugin::of (p).window())
                w->size (width, height);
            return Plugin::of (p).window() != nullptr;
        },
        [] (const clap_plugin_t*)
        { return true; },
        [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints)
        {
            *hints = { true, true, true, (uint32_t) layout::windowWidth, (uint32_t) layout::windowHeight };
            return true;
        },
        [] (const clap_plugin_t*, uint32_t* width, uint32_t* height)
        {
            Window::nearestSize (width, height);
            return true;
        },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
        {
            auto* w = Plugin::of (p).window();
            return w != nullptr && w->resize (width, height);
        },
        [] (const clap_plugin_t* p, const clap_window_t* parent)
        {
            auto* w = Plugin::of (p).window();
            return w != nullptr && parent != nullptr && w->attach (*parent);
        },
        [] (const clap_plugin_t*, const clap_window_t*)
        { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p)
        {
            if (auto* w = Plugin::of (p).window())
                w->show (true);
            return Plugin::of (p).window() != nullptr;
        },
        [] (const clap_plugin_t* p)
        {
            if (auto* w = Plugin::of (p).window())
                w->show (false);
            return Plugin::of (p).window() != nullptr;
        },
    };
} // namespace

const void* Plugin::extension (const char* id) const
{
    const struct
    {
        const char* id;
        const void* extension;
    } offered[] = {
        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfigExtension },
        { CLAP_EXT_PARAMS, &paramsExtension },
        { CLAP_EXT_STATE, &stateExtension },
        { CLAP_EXT_LATENCY, &latencyExtension },
        { CLAP_EXT_TAIL, &tailExtension },
        { CLAP_EXT_RENDER, &renderExtension },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupportExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerSupportExtension },
        { CLAP_EXT_GUI, &guiExtension },
    };
    for (const auto& e : offered)
        if (id != nullptr && std::strcmp (id, e.id) == 0)
            return e.extension;
    return nullptr;
}

} // namespace plenth::clap

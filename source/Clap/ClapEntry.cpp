// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP's entry point: one plug-in in the factory.
#include "ClapPlugin.h"

#include <cstring>

namespace plenth::clap
{
const clap_plugin_descriptor_t& descriptor()
{
    static const char* const features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_MASTERING, CLAP_PLUGIN_FEATURE_MONO,
                                            CLAP_PLUGIN_FEATURE_STEREO, nullptr };
    static const clap_plugin_descriptor_t ours {
        CLAP_VERSION_INIT,
        "com.kovarin.plenth",
        "KOV Plenth",
        "Kovarin",
        "https://kovarin.example",
        "",
        "",
        PLENTH_VERSION,
        "One-knob mastering: learns your track's loudness and masters it to a seed",
        features,
    };
    return ours;
}

namespace
{
    const clap_plugin_factory_t factory {
        [] (const clap_plugin_factory_t*)
        { return 1u; },
        [] (const clap_plugin_factory_t*, uint32_t index)
        { return index == 0 ? &descriptor() : nullptr; },
        [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
        {
            if (host == nullptr || id == nullptr || std::strcmp (id, descriptor().id) != 0 || ! clap_version_is_compatible (host->clap_version))
                return nullptr;
            return (new Plugin (host))->clapPlugin();
        },
    };
} // namespace
} // namespace plenth::clap

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*)
    { return true; },
    [] {},
    [] (const char* id) -> const void*
    { return std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &plenth::clap::factory : nullptr; },
};

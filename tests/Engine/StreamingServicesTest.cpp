// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/StreamingServices.h"

#include <gtest/gtest.h>

#include <string>

using namespace plenth;

namespace
{
const StreamingService& service (const std::string& name)
{
    for (const auto& s : streamingServices())
        if (name == s.name)
            return s;
    ADD_FAILURE() << "no service " << name;
    return streamingServiceAt (0);
}
} // namespace

TEST (StreamingServices, TheGainsOfHandComputedCases)
{
    const struct
    {
        const char* service;
        double lufs, truePeak, gainDb;
    } cases[] = {
        // a Club master at -9 LUFS, -1.2 dBTP: turned down everywhere, to each target
        { "Spotify", -9.0, -1.2, -5.0 },
        { "YouTube", -9.0, -1.2, -5.0 },
        { "Apple Music", -9.0, -1.2, -7.0 },
        { "Deezer", -9.0, -1.2, -6.0 },
        { "Tidal", -9.0, -1.2, -5.0 },
        { "Amazon Music", -9.0, -1.2, -5.0 },
        // a quiet track, -20 LUFS with -5 dBTP peaks: Spotify raises it until its peaks reach
        // -1 dBTP, 4 dB, to -16 and not to -14; a service that only turns down leaves it
        { "Spotify", -20.0, -5.0, 4.0 },
        { "Apple Music", -20.0, -5.0, 4.0 },
        { "YouTube", -20.0, -5.0, 0.0 },
        { "Deezer", -20.0, -5.0, 0.0 },
        // quiet with room for the whole raise: up to the target and no further
        { "Spotify", -17.0, -9.0, 3.0 },
        // a track between the targets: Tidal only turns down, Apple still does
        { "Tidal", -15.0, -2.0, 0.0 },
        { "Apple Music", -15.0, -2.0, -1.0 },
        { "Deezer", -15.0, -2.0, 0.0 },
        // peaks already over the rule's: no raise, and never a cut for it
        { "Spotify", -16.0, -0.5, 0.0 },
        // no loudness measured: no change; no peak measured: no raise
        { "Spotify", NoLoudness, -5.0, 0.0 },
        { "Spotify", -20.0, NoLoudness, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (streamingGainDb (service (c.service), c.lufs, c.truePeak), c.gainDb) << c.service << " at " << c.lufs << " LUFS, " << c.truePeak << " dBTP";
}

TEST (StreamingServices, AnyIndexFindsOneAndEachNameIsItsOwn)
{
    // a project keeps the service by its name, the window cycles through them by index
    EXPECT_STREQ (streamingServiceAt (-3).name, streamingServices().front().name);
    EXPECT_STREQ (streamingServiceAt (99).name, streamingServices().back().name);
    for (const auto& a : streamingServices())
        for (const auto& b : streamingServices())
            EXPECT_TRUE (&a == &b || std::string (a.name) != b.name) << a.name;
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Params.h"

#include <algorithm>
#include <optional>
#include <span>

namespace plenth
{

/** What a streaming service does to a track's level when it plays it with its loudness
    normalisation on (as it is by default): turns it to its target loudness, down always, up
    only where its rule allows. Services change their rules; each entry says when it was last
    checked against its source. */
struct StreamingService
{
    const char* name;
    double targetLufs;
    /** How far a quiet track is turned up: to the target, but no further than the gain that
        puts its true peak here (dBTP). None: a quiet track is left as it is. */
    std::optional<double> raisesUpToPeakDbtp;
    const char* checked; // year and month
};

/** The services, in the order the window's figure cycles through them. */
inline constexpr StreamingService streamingServiceTable[] {
    // Spotify for Artists, "Loudness normalization": -14 LUFS (ITU-R BS.1770) by default
    // ("Normal"; -11 "Loud" and -19 "Quiet" are the listener's own choices); softer masters
    // are raised "leaving 1 dB headroom": a -20 LUFS track with -5 dBTP peaks goes to -16.
    { "Spotify", -14.0, -1.0, "2027-01" },
    // Apple Music's Sound Check, on by default on iOS: -16 LUFS, as Apple chose after AES
    // TD1008 and engineers measure it; quiet tracks are raised as far as their peaks allow.
    { "Apple Music", -16.0, -1.0, "2027-01" },
    // YouTube's "content loudness" (Stats for nerds): -14 LUFS, louder tracks turned down,
    // quieter ones left as they are.
    { "YouTube", -14.0, std::nullopt, "2027-01" },
    // Tidal: -14 LUFS, down only, as engineers measure it.
    { "Tidal", -14.0, std::nullopt, "2027-01" },
    // Amazon Music: -14 LUFS, down only, as engineers measure it.
    { "Amazon Music", -14.0, std::nullopt, "2027-01" },
    // Deezer: -15 LUFS, down only, as engineers measure it.
    { "Deezer", -15.0, std::nullopt, "2027-01" },
};

constexpr std::span<const StreamingService> streamingServices() noexcept { return streamingServiceTable; }

constexpr int numStreamingServices = (int) std::size (streamingServiceTable);

/** The service at index, clamped into the table: any thread, any index. */
constexpr const StreamingService& streamingServiceAt (int index) noexcept
{
    return streamingServiceTable[std::clamp (index, 0, numStreamingServices - 1)];
}

/** The gain, in dB, the service plays a track of that integrated loudness and true peak at:
    down to its target, or up to it as far as its rule allows. No change for a track with no
    loudness measured, and no raise while its true peak is unknown (NoLoudness). */
constexpr double streamingGainDb (const StreamingService& service, double loudnessLufs, double truePeakDbtp) noexcept
{
    if (! (loudnessLufs > lowestValidLoudness))
        return 0.0;
    const double toTarget = service.targetLufs - loudnessLufs;
    if (toTarget <= 0.0)
        return toTarget;
    if (! service.raisesUpToPeakDbtp || ! (truePeakDbtp > NoLoudness))
        return 0.0;
    return std::clamp (*service.raisesUpToPeakDbtp - truePeakDbtp, 0.0, toTarget);
}

} // namespace plenth

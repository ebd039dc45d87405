// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"
#include "Engine/Seeds.h"

#include <functional>
#include <optional>
#include <vector>

namespace plenth::master
{

/** The plug-in's controls, as the command line sets them. */
struct Settings
{
    int seed = 0;                    // index into seeds()
    float water = 1.0f;              // 0 .. 1.3
    float sun = 0.0f;                // -1 .. 1
    std::optional<double> target {}; // LUFS replacing the seed's loudness; the seed still voices the master

    /** The loudness the master aims for at 100 % Water. */
    double targetLufs() const { return target.value_or (seedAt (seed).lufs); }
};

/** What the report and the plot show of one version of a track. */
struct Measurement
{
    static constexpr double shortTermHopSeconds = 0.1;

    double integrated = 0.0;       // LUFS, or NoLoudness
    double maxShortTerm = 0.0;     // LUFS, or NoLoudness
    double truePeak = 0.0;         // dBTP, or NoLoudness
    double samplePeak = 0.0;       // dBFS, or NoLoudness
    std::vector<double> shortTerm; // every shortTermHopSeconds, NoLoudness for the first 3 s
};

Measurement measure (const juce::AudioBuffer<float>& audio, double sampleRate);

struct Result
{
    Audio mastered;
    double learnedGainDb = 0.0;
};

/** Called with "learning" or "mastering" and the fraction of that pass done. */
using Progress = std::function<void (const char* stage, double fraction)>;

/** What the plug-in does with the track, with these controls, after listening to it once:
    a first pass learns, a second one from the start masters. The result is in time with the
    input (the plug-in's latency is taken off), as long as the input. */
Result masterTrack (const Audio& input, const Settings& settings, const Progress& progress);

} // namespace plenth::master

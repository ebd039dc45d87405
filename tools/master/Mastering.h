// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"
#include "Engine/Engine.h"
#include "Engine/Seeds.h"
#include "Measuring.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace plenth::master
{

/** The plug-in's controls, as the command line sets them. */
struct Settings
{
    int seed = 0;                             // index into seeds()
    float water = 1.0f;                       // 0 .. 1.3
    float sun = 0.0f;                         // -1 .. 1
    std::optional<double> target {};          // LUFS replacing the seed's loudness; the seed still voices the master
    float ceiling = TruePeakLimiter::ceiling; // the limiter's, linear

    /** The loudness the master aims for at 100 % Water. */
    double targetLufs() const { return target.value_or (seedAt (seed).lufs); }
    /** The engine's parameters for these controls, listening to After. */
    Params params() const { return { water, seed, sun, true, false, target }; }
};

/** Called with "learning" or "mastering" and the fraction of that pass done. */
using Progress = std::function<void (const char* stage, double fraction)>;

/** The first pass over a track: how long it is and how much of it was damage. */
struct Listening
{
    std::int64_t frames = 0;
    std::int64_t damagedSamples = 0; // taken as silence
};

/** Prepares the engine for the source's rate and channels, in the passes' block size, as a
    host (re)starts a plug-in. */
void prepareFor (Engine& engine, const SampleSource& source);
/** Prepares the engine for the source as the same programme going on (the next track of an
    album in another format): nothing learned is lost. */
void continueFor (Engine& engine, const SampleSource& source);

/** Plays the source from its start through engine, learning as the plug-in learns while a
    song plays, and measures it on the way. The engine must be prepared for the source. */
std::optional<Listening> listen (SampleSource& source, Engine& engine, const Settings& settings, Measuring& before, const Progress& progress,
                                 std::string& error);

/** Measures the source from its start without mastering it, damaged samples counted and
    measured as silence; nothing on a read error. */
std::optional<Listening> measure (SampleSource& source, Measuring& measuring, const Progress& progress, std::string& error);

/** The second pass: the source's frames from its start again through engine, then the
    engine's latency in silence. What comes out, in time with the input and as long, goes to
    sink and is measured; with learn the engine goes on learning what its stages take (the
    track's loudness was learned by the listening pass). The engine must be prepared
    again, as a host restarts a plug-in. */
bool masterInto (SampleSource& source, std::int64_t frames, Engine& engine, const Settings& settings, bool learn, SampleSink& sink,
                 Measuring& after, const Progress& progress, std::string& error);

/** Prepares a fresh engine for an album's track: it knows what was learned over the whole album
    and its controls have settled, as if the album had just played through it; then restarted. */
void startAlbumTrack (Engine& engine, const Learned& album, const Settings& settings, const SampleSource& track);

/** The engine's host block size, which the passes play in. */
constexpr int hostBlockSize = 512;

struct Result
{
    Audio mastered;
    double learnedGainDb = 0.0;
};

/** What the plug-in does with a track in memory, with these controls, after listening to it
    once: the two passes above, into memory. */
Result masterTrack (const Audio& input, const Settings& settings, const Progress& progress);

} // namespace plenth::master

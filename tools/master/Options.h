// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioWriter.h"
#include "Mastering.h"

#include <optional>
#include <string>
#include <vector>

namespace plenth::master
{

/** The values a numeric option takes, in its unit. */
struct Range
{
    double low, high;
};
/** The loudness --target may aim for, in LUFS. */
inline constexpr Range targetRange { -30.0, -5.0 };
/** The ceilings --ceiling may set, in dBTP. */
inline constexpr Range ceilingRange { -6.0, -0.1 };
/** The rates --rate converts to, in Hz. */
inline constexpr Range rateRange { 8000.0, 384000.0 };
/** How many files -j may master at once. */
inline constexpr Range jobsRange { 1.0, 256.0 };

/** --shard I/N: the I-th (from 1) of N equal shares of a run's inputs; count 0 is all of them. */
struct Shard
{
    int index = 0, count = 0;
};
/** How many shares --shard may split a run into. */
inline constexpr int mostShards = 100000;

struct Options
{
    Settings settings;
    FormatChoice format = FormatChoice::float32;
    std::string outputFolder;    // empty: beside each input
    std::string plotPath;        // empty: no picture
    std::string jsonPath;        // empty: no report; "-": standard output
    int jobs = 0;                // files mastered at once; 0: one per core
    int rate = 0;                // Hz to convert to before mastering; 0: the input's
    bool album = false;          // learn once over all inputs, master each from that
    bool albumPerFolder = false; // each folder's inputs are an album of their own
    Shard shard;
    bool analyze = false; // measure only, write nothing
    bool force = false;
    bool skipExisting = false; // pass over inputs whose output exists
    bool tags = true;          // carry tags, cover art and the bext chunk over
    bool strict = false;       // refuse a file with damaged samples
    bool help = false;
    bool version = false;
    std::vector<std::string> inputs;
};

/** The options of a command line (without the program's name), or nothing and the reason. */
std::optional<Options> parseOptions (const std::vector<std::string>& arguments, std::string& error);

/** How many files to master at once: jobs, or one per core. */
int jobsToRun (const Options& options);

/** The seed's name on the command line: streaming, balanced or club. */
std::string seedOptionName (int seed);

/** --format's word for a choice: float, 24, 16, flac, mp3, ogg or same. */
std::string formatOptionName (FormatChoice choice);

/** What --help prints. */
std::string usage();

} // namespace plenth::master

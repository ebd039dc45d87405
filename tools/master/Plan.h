// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioWriter.h"
#include "Options.h"

#include <functional>
#include <string>
#include <vector>

namespace plenth::master
{

/** An input as found on disk: a file named on the command line, or one found in a folder. */
struct FoundInput
{
    std::string path;
    std::string folderInTree; // where it lies under the folder named, for mirroring; empty if named itself
    int format = 0;           // libsndfile's format word, 0 if it could not be opened
};

struct FoundInputs
{
    std::vector<FoundInput> inputs; // named ones in order, a folder's sorted by path
    int notAudio = 0;               // files in folders passed over
};

/** Walks the folders among the inputs (files that are not audio, hidden files and this
    program's own masters are passed over) and reads each input's format. */
FoundInputs findInputs (const std::vector<std::string>& inputs);

/** One input of a run and what becomes of it. */
struct PlannedFile
{
    std::string input;
    std::string output; // empty with --analyze
    std::string plot;   // empty: no plot
    OutputFormat format = floatWav;
    std::string refusal; // why it is not mastered, decided before anything is read
    bool skip = false;   // --skip-existing and its output exists
};

struct Plan
{
    std::vector<PlannedFile> files; // in the order found
    int notAudio = 0;
    std::string report;      // the JSON report's path ("-": standard output), or empty
    bool keepReport = false; // it exists: it is written only if a file of the run is done
    std::string refusal;     // why the whole run is refused (exit 2), or empty
    bool force = false;      // finished files replace what is there
};

/** What the plan needs to know of the disk. */
struct Disk
{
    std::function<bool (const std::string&)> exists;
    /** The same text for two paths of one file, however written or linked. */
    std::function<std::string (const std::string&)> identity;
};

/** The disk as it is: a file that exists is known by its device and inode, any other path by
    its absolute form with the folders' links followed. */
Disk realDisk();

/** Where each input's master, plot and the report go and what is refused, from the options,
    what was found and the disk; reads nothing else. No path the run writes is one of its
    inputs or another path it writes, --force or not: such a run is refused whole. */
Plan planRun (const Options& options, const FoundInputs& found, const Disk& disk);

} // namespace plenth::master

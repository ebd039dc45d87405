// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioWriter.h"
#include "Options.h"
#include "Platform.h"

#include <functional>
#include <optional>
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
    std::string refusal {};   // why it cannot be an input at all (a FIFO, a device), or empty
};

struct FoundInputs
{
    std::vector<FoundInput> inputs; // named ones in order, a folder's sorted by path
    int notAudio = 0;               // files in folders passed over
};

/** Walks the folders among the inputs (files that are not audio, hidden files and, unless
    withMasters, this program's own masters are passed over) and reads each input's format.
    Only regular files are read: a FIFO or a device named as an input is refused by name. */
FoundInputs findInputs (const std::vector<std::string>& inputs, bool withMasters = false);

/** One input of a run and what becomes of it. */
struct PlannedFile
{
    std::string input;
    std::string output; // empty with --analyze
    std::string plot;   // empty: no plot
    OutputFormat format = floatWav;
    std::string refusal; // why it is not mastered, decided before anything is read
    bool skip = false;   // --skip-existing and its output exists
    int album = -1;      // with --album-per-folder, its folder's place among the albums
};

struct Plan
{
    std::vector<PlannedFile> files;   // in the order found; with --shard, the shard's only
    std::vector<std::string> albums;  // with --album-per-folder, each album's folder
    std::vector<std::string> folders; // the folders the run writes into, made before anything is read
    int notAudio = 0;
    int inputsInAllShards = 0;
    std::string report;       // the JSON report's path ("-": standard output), or empty
    bool keepReport = false;  // it exists: it is written only if a file of the run is done
    bool mergeReport = false; // --skip-existing: the earlier report's files are kept in it
    std::string refusal;      // why the whole run is refused, or empty
    int refusalExit = 0;      // 2 for a run that can only do harm, 1 for an output in the way
    bool force = false;       // finished files replace what is there
};

/** What the plan needs to know of the disk. */
struct Disk
{
    /** What is at a path itself, a link not followed. */
    std::function<FileKind (const std::string&)> kind;
    /** Where a path leads once the folders it names exist, as a text the same for two names
        of one place (its links followed, its `..` taken after them). */
    std::function<std::string (const std::string&)> place;
    /** The file a path names now, if any: two links or names of one file are one. */
    std::function<std::optional<FileId> (const std::string&)> file;
    /** Whether the file at a path is a report of this program's (JSON whose files a run can
        add to). */
    std::function<bool (const std::string&)> isReport;
};

/** The disk as it is. */
Disk realDisk();

/** Where each input's master, plot and the report go and what is refused, from the options,
    what was found and the disk; reads nothing else. No path the run writes is one of its
    inputs or another path it writes, --force or not: such a run is refused whole, before any
    file is read (exit 2). An existing report that the options do not let the run replace or
    add to refuses the run too (exit 1). */
Plan planRun (const Options& options, const FoundInputs& found, const Disk& disk);

} // namespace plenth::master

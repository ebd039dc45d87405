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
};

/** Where each input's master goes and which inputs are refused, from the options, what was
    found and which paths exist; reads nothing else. */
Plan planRun (const Options& options, const FoundInputs& found, const std::function<bool (const std::string&)>& exists);

} // namespace plenth::master

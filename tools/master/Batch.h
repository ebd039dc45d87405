// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Mastering.h"
#include "Options.h"
#include "Plan.h"
#include "Progress.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plenth::master
{

/** What became of one input. */
struct FileReport
{
    std::string input, output;
    std::string format; // the output's, for people
    std::string error;  // why it was not mastered (or measured)
    std::vector<std::string> warnings;
    Measurement before, after; // with --analyze, before only
    double learnedGainDb = 0.0;
    bool mastered = false; // or, with --analyze, measured
    bool skipped = false;  // --skip-existing found its output
};

/** The loudness of the album's tracks played back to back. */
struct AlbumReport
{
    std::string folder;                             // with --album-per-folder, the album's folder; empty for --album
    double before = NoLoudness, after = NoLoudness; // LUFS
    double learnedGainDb = 0.0;
    int tracks = 0;
};

struct BatchReport
{
    std::vector<FileReport> files;   // in input order
    std::vector<AlbumReport> albums; // --album's one, or --album-per-folder's, in the plan's order
    int notAudio = 0;                // files in the folders given that were passed over
};

class RunFiles;

/** Masters every file of the plan, options.jobs at a time: each after listening to it alone,
    or, with --album (--album-per-folder), after listening to them all (each folder's) in
    order; with --analyze only measures them. No file of runFiles is ever replaced, and each
    input read and output written joins them. finished has each file's report in input order,
    as soon as the files before it are done. */
BatchReport runPlan (const Plan& plan, const Options& options, RunFiles& runFiles, ProgressBoard& board,
                     const std::function<void (const FileReport&)>& finished);

} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Mastering.h"
#include "Options.h"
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
    std::string error; // why it was not mastered
    std::vector<std::string> warnings;
    Measurement before, after;
    double learnedGainDb = 0.0;
    bool mastered = false;
};

/** The loudness of the album's tracks played back to back. */
struct AlbumReport
{
    double before = NoLoudness, after = NoLoudness; // LUFS
    double learnedGainDb = 0.0;
    int tracks = 0;
};

struct BatchReport
{
    std::vector<FileReport> files; // in input order
    std::optional<AlbumReport> album;
};

/** Masters every input, options.jobs at a time: each after listening to it alone, or, with
    --album, after listening to them all in order. finished has each file's report in input
    order, as soon as the files before it are done. */
BatchReport masterAll (const Options& options, ProgressBoard& board, const std::function<void (const FileReport&)>& finished);

} // namespace plenth::master

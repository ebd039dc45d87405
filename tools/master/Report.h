// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Batch.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace plenth::master
{

/** A mastered file's numbers before and after, as a table for people. */
std::string tableFor (const FileReport& file, const Options& options);

/** The album's loudness before and after, as a table for people. */
std::string tableFor (const AlbumReport& album, const Options& options);

/** Everything measured, the options and the warnings, as one JSON document for scripts; with
    an earlier report, its files with this run's added (--skip-existing). */
std::string jsonFor (const BatchReport& report, const Options& options, const std::optional<juce::var>& earlier = std::nullopt);

class RunFiles;
/** Writes the JSON to the plan's report (standard output for "-"), unless the report was
    there before and no file of the run was mastered or measured: a refused or failed run
    leaves an earlier run's report alone. With --skip-existing the earlier report's files are
    kept in it. On failure returns false and sets error. */
bool writeReport (const Plan& plan, const BatchReport& report, const Options& options, RunFiles& runFiles, std::string& error);

} // namespace plenth::master

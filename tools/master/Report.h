// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Batch.h"

#include <string>

namespace plenth::master
{

/** A mastered file's numbers before and after, as a table for people. */
std::string tableFor (const FileReport& file, const Options& options);

/** The album's loudness before and after, as a table for people. */
std::string tableFor (const AlbumReport& album, const Options& options);

/** Everything measured, the options and the warnings, as one JSON document for scripts. */
std::string jsonFor (const BatchReport& report, const Options& options);

} // namespace plenth::master

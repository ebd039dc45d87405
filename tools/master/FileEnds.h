// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace plenth::master
{

/** What a file's own header says of its length, to tell a file that was cut short (a copy
    stopped half-way, a download or a disk that ran out): libsndfile reads such a file as far as
    it goes and says nothing. */
struct StatedLength
{
    std::optional<std::int64_t> frames; // what the header says, where it says it (WAV, RF64, AIFF, FLAC)
    std::int64_t uncertainFrames = 0;   // how far a file read whole may still fall short of it (a rate converted)
    bool lastPageMissing = false;       // an Ogg stream that stops before its last page
};

/** The stated length of the file open under descriptor, in libsndfile's format (format word);
    libsndfileFrames is libsndfile's own count, which for FLAC is the header's. */
StatedLength statedLength (int descriptor, int format, std::int64_t libsndfileFrames);

} // namespace plenth::master

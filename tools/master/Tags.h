// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioWriter.h"

#include <map>
#include <string>
#include <vector>

namespace plenth::master
{

/** The tags a master keeps of its input: the words (every property TagLib reads, by its
    common name, e.g. "ALBUMARTIST", "ISRC", "MUSICBRAINZ_TRACKID") and the pictures (cover
    art). */
struct Tags
{
    struct Picture
    {
        std::string mimeType, description;
        int type = 3; // what it shows, as ID3v2 and FLAC number it: 3 is the front cover
        std::vector<char> data;
    };

    std::map<std::string, std::vector<std::string>> words;
    std::vector<Picture> pictures;

    bool empty() const { return words.empty() && pictures.empty(); }
};

/** The tags of a file in any format TagLib reads (FLAC, MP3, Ogg Vorbis, Opus, WAV, AIFF),
    but those that describe its loudness (ReplayGain, R128 gains), which a master's would
    contradict; none if it has none or cannot be read. */
Tags readTags (const std::string& path);

/** Adds the tags to a file in any of those formats. Returns what could not be kept ("ISRC",
    "2 pictures"), all of it when the file cannot be tagged; empty when all was. */
std::vector<std::string> writeTags (const std::string& path, const Tags& tags);

class NewFile;
/** The same for a file being made in any of those containers, through its descriptor. */
std::vector<std::string> writeTags (NewFile& into, OutputFormat::Container container, const Tags& tags);

/** What of the tags a RIFF INFO chunk, all an RF64 file holds, cannot keep. */
std::vector<std::string> lostInInfoChunk (const Tags& tags);

/** The words an INFO chunk holds, each with libsndfile's string id (SF_STR_...). */
std::vector<std::pair<int, std::string>> infoChunkWords (const Tags& tags);

} // namespace plenth::master

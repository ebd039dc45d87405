// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <vector>

namespace plenth::master
{

/** The tags a master keeps of its input: the words (title, artist, album, album artist, track
    and disc number, date, genre and comment, each by its common name, e.g. "ALBUMARTIST") and
    the pictures (cover art). */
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

/** The tags of a file in any format TagLib reads (FLAC, MP3, Ogg, WAV, AIFF); none if it has
    none or cannot be read. */
Tags readTags (const std::string& path);

/** Adds the tags to a file written in any of those formats; on failure returns false and sets
    error. */
bool writeTags (const std::string& path, const Tags& tags, std::string& error);

} // namespace plenth::master

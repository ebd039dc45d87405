// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/** What plenth-master asks of the operating system, where Linux and Windows differ
    (PlatformPosix.cpp, PlatformWindows.cpp). Names are UTF-8 in std::string everywhere in
    plenth-master; they meet the system only here and through pathOf, so that on Windows every
    name reaches the wide-character file functions whole. */
namespace plenth::master
{
/** A UTF-8 name as a path, and back. */
inline std::filesystem::path pathOf (const std::string& utf8)
{
    return std::filesystem::path (std::u8string (utf8.begin(), utf8.end()));
}
inline std::string textOf (const std::filesystem::path& path)
{
    const auto utf8 = path.u8string();
    return std::string (utf8.begin(), utf8.end());
}
/** The last part of a UTF-8 name, as the user reads it in a message. */
inline std::string fileNameOf (const std::string& utf8) { return textOf (pathOf (utf8).filename()); }

/** The program's arguments as UTF-8, whatever the system passed to main. */
std::vector<std::string> argumentsOf (int argc, char** argv);

/** Readies the console for UTF-8 text and, where it can, the progress board's cursor moves:
    whether stream is a terminal that shows them. */
bool preparesConsole (std::FILE* stream);
/** The width of the terminal standard error shows on, in columns; 80 if it cannot be told. */
int terminalColumns();

/** libsndfile's sf_open for a path. */
SNDFILE* openSoundFile (const std::filesystem::path&, int mode, SF_INFO*);

/** What the disk says a file is (its device and number), for a file that exists. */
std::optional<std::string> fileIdentity (const std::filesystem::path&);

/** How a file operation ended: done, refused because the file exists, or failed (error says why). */
enum class FileOutcome
{
    done,
    exists,
    failed
};
/** A new, empty file, created only if no file of its name exists, with the mode any new file of
    the user's gets. */
FileOutcome createNewFile (const std::filesystem::path&, std::string& error);
/** Moves a finished file into place; an existing target is replaced only if replace is set,
    and otherwise the move is refused even when another process creates the target meanwhile. */
FileOutcome moveFile (const std::filesystem::path& from, const std::filesystem::path& to, bool replace, std::string& error);

} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Platform.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace plenth::master
{

/** The files a run must never replace, by what the disk knows them by: its inputs, and every
    file it has put in place, each with its part in the run for a message ("the input a.wav",
    "the master of a.wav out/a.plenth-streaming.wav"). Shared by the run's jobs. */
class RunFiles
{
public:
    void add (const FileId& id, const std::string& what);
    /** The part in the run of the file id names, if it is one of the run's. */
    std::optional<std::string> find (const FileId& id) const;

    /** The same by where a file was put (its folder and its name there), for the disks whose
        numbers for a file change (FAT through FUSE). */
    void addPlace (const std::string& place, const std::string& what);
    std::optional<std::string> findPlace (const std::string& place) const;

private:
    mutable std::mutex mutex;
    std::map<FileId, std::string> files;
    std::map<std::string, std::string> places;
};

/** A file of the run's output, made in the folder it goes into and seen under its name only
    when it is whole. Linux makes it without a name (O_TMPFILE) where the file system can; any
    other file system, and Windows, under a hidden name of its own (.NAME.part-XXXXXX.EXT),
    which the run removes if it is stopped (SIGINT, SIGTERM, SIGHUP; Windows: Ctrl-C, Ctrl-Break
    and the console's closing). Whatever goes into it goes through the descriptor it was made
    with. Unless it is placed, it leaves nothing behind. */
class NewFile
{
public:
    /** Makes the file in target's folder, which must exist; on failure returns nothing and
        sets error. */
    static std::unique_ptr<NewFile> create (const std::filesystem::path& target, std::string& error);
    ~NewFile();
    NewFile (const NewFile&) = delete;
    NewFile& operator= (const NewFile&) = delete;

    /** The C runtime's descriptor of the file, for reading and writing, at its start when made. */
    int descriptor() const;
    /** For what opens files only by name and only alone (TagLib on Windows): the hidden name
        the file can be opened by, its descriptor closed for it. None where the file has no
        name; its descriptor then stays. */
    std::optional<std::filesystem::path> openedByName();

    /** Puts the finished file under target's name, as the file system finds the name at this
        moment: a name that is free is taken, and nothing is ever replaced unless replace is
        set; then only a regular file that is none of runFiles is. Otherwise returns false and
        error says why, naming both files. what is the file's part in the run ("the report"),
        for those messages; once placed, the file is one of runFiles. */
    bool place (bool replace, RunFiles& runFiles, const std::string& what, std::string& error);

    struct Parts;

private:
    explicit NewFile (std::unique_ptr<Parts>);
    std::unique_ptr<Parts> parts;
};

/** Writes target through a NewFile: write fills it and says whether it succeeded (setting
    error if not); only then is it placed as NewFile::place says. */
bool writeNewFile (const std::string& target, bool replace, RunFiles& runFiles, const std::string& what,
                   const std::function<bool (NewFile&)>& write, std::string& error);

/** What the run makes of a file that exists where an output goes: the message for an output
    in the way, naming both (shared by the plan and the placing). */
std::string inTheWay (const std::string& what, const std::string& target, const std::string& other);
std::string existsAlready (const std::string& target);
std::string notAFile (const std::string& target, FileKind kind);

} // namespace plenth::master

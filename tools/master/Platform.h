// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/** What plenth-master asks of the operating system, where Linux and Windows differ
    (PlatformPosix.cpp, PlatformWindows.cpp; the files a run writes in NewFile.h). Names are
    UTF-8 in std::string everywhere in plenth-master; they meet the system only here and through
    pathOf, so that on Windows every name reaches the wide-character file functions whole. */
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

/** Text for a terminal: control characters (a newline in a file's name, an escape) written as
    \n, \t or \xHH, so that a name can neither break a line of the output nor move the cursor. */
inline std::string printable (const std::string& text)
{
    std::string shown;
    for (const char c : text)
    {
        const auto byte = (unsigned char) c;
        if (byte >= 0x20 && byte != 0x7f)
            shown += c;
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else
        {
            static constexpr char digits[] = "0123456789abcdef";
            shown += std::string ("\\x") + digits[byte >> 4] + digits[byte & 15];
        }
    }
    return shown;
}

/** The program's arguments as UTF-8, whatever the system passed to main. */
std::vector<std::string> argumentsOf (int argc, char** argv);

/** Readies the console for UTF-8 text and, where it can, the progress board's cursor moves:
    whether stream is a terminal that shows them. */
bool preparesConsole (std::FILE* stream);
/** The width of the terminal standard error shows on, in columns; 80 if it cannot be told. */
int terminalColumns();

/** What the disk knows a file by, however it is named or linked: its volume (device) and its
    number there (inode, file index). */
struct FileId
{
    std::uint64_t volume = 0, number = 0;
    bool operator== (const FileId&) const = default;
    bool operator<(const FileId& other) const { return volume != other.volume ? volume < other.volume : number < other.number; }
};

/** What a path names, as the disk tells it. */
enum class FileKind
{
    missing,
    file, // a regular file
    folder,
    link, // a symbolic link (or reparse point) itself, when links are not followed
    pipe,
    device,
    socket
};
/** What path names: links are followed unless followLinks is false. */
FileKind kindOf (const std::filesystem::path& path, bool followLinks);
/** The words for a kind in a message: "a FIFO (named pipe)", "a device", "a symbolic link". */
inline std::string kindWords (FileKind kind)
{
    switch (kind)
    {
        case FileKind::missing:
            return "missing";
        case FileKind::file:
            return "a file";
        case FileKind::folder:
            return "a folder";
        case FileKind::link:
            return "a symbolic link";
        case FileKind::pipe:
            return "a FIFO (named pipe)";
        case FileKind::socket:
            return "a socket";
        case FileKind::device:
            break;
    }
    return "a device";
}

/** The file a path names, its links followed, if it exists. */
std::optional<FileId> fileIdOf (const std::filesystem::path& path);

/** How the disk compares two names of one folder: on Windows whatever their case, so the text
    given back is the same for two names of one file there; elsewhere the text itself. */
std::string comparableName (const std::string& utf8);

/** An input file opened for reading, refused unless it is a regular file: a FIFO or a device
    could wait for ever or never end. descriptor is the C runtime's, for sf_open_fd. */
struct OpenInput
{
    int descriptor = -1;
    FileId id;
};
std::optional<OpenInput> openInput (const std::filesystem::path& path, std::string& error);

/** A descriptor's duplicate (its own to close), at the start of the file. */
int duplicateFromStart (int descriptor);
void closeDescriptor (int descriptor);
/** Writes all of bytes through the descriptor; false on failure. */
bool writeAll (int descriptor, const void* bytes, std::size_t size);

} // namespace plenth::master

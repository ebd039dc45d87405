// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Platform.h"

#ifndef NOMINMAX
    #define NOMINMAX
#endif
#include <windows.h>

/** What Windows says of a file, in plenth-master's words (PlatformWindows.cpp). */
namespace plenth::master
{
/** What Windows says of its last error, in its own words. */
std::string lastWindowsError();

inline FileId idOf (const BY_HANDLE_FILE_INFORMATION& info)
{
    return { info.dwVolumeSerialNumber, ((std::uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow };
}

/** What is at a path and, if id is given, which file it is; links (reparse points) followed
    unless followLinks is false. */
FileKind examine (const std::filesystem::path& path, bool followLinks, FileId* id);
} // namespace plenth::master

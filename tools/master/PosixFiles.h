// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Platform.h"

#include <sys/stat.h>

/** What a stat record says, in plenth-master's words (Linux and the other POSIX systems). */
namespace plenth::master
{
inline FileKind kindOfMode (mode_t mode)
{
    if (S_ISREG (mode))
        return FileKind::file;
    if (S_ISDIR (mode))
        return FileKind::folder;
    if (S_ISLNK (mode))
        return FileKind::link;
    if (S_ISFIFO (mode))
        return FileKind::pipe;
    if (S_ISSOCK (mode))
        return FileKind::socket;
    return FileKind::device;
}

inline FileId idOf (const struct stat& status) { return { (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino }; }
} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Folder.h"

#include <cstdlib>

namespace plenth::test
{

/** The plug-in keeps the user's window size in their configuration folder. A program that
    loads it keeps its own in a fresh folder (XDG_CONFIG_HOME) while this lives, so the user's
    settings stay out of what it measures, and the folder goes with it. */
struct OwnConfigFolder
{
    explicit OwnConfigFolder (const char* nameEnding)
        : folder (nameEnding)
    {
        setenv ("XDG_CONFIG_HOME", folder.path.getFullPathName().toRawUTF8(), 1);
    }

    Folder folder;
};

} // namespace plenth::test

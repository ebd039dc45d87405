// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace plenth::test
{

/** The plug-in keeps the user's window size in their configuration folder. A program that
    loads it keeps its own in a fresh folder (XDG_CONFIG_HOME) while this lives, so the user's
    settings stay out of what it measures, and removes the folder when it goes. */
class OwnConfigFolder
{
public:
    explicit OwnConfigFolder (const std::string& prefix)
    {
        std::string name = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp (name.data()) == nullptr)
            return;
        folder = name;
        setenv ("XDG_CONFIG_HOME", folder.c_str(), 1);
    }

    ~OwnConfigFolder()
    {
        if (folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    OwnConfigFolder (const OwnConfigFolder&) = delete;
    OwnConfigFolder& operator= (const OwnConfigFolder&) = delete;

private:
    std::string folder;
};

} // namespace plenth::test

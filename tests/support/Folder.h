// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace plenth::test
{

/** A fresh folder in the temporary folder, its name ending in nameEnding, removed with all it
    holds when this goes. */
struct Folder
{
    explicit Folder (const char* nameEnding = "plenth-master")
        : path (juce::File::createTempFile (nameEnding))
    {
        path.createDirectory();
    }
    ~Folder() { path.deleteRecursively(); }
    Folder (const Folder&) = delete;
    Folder& operator= (const Folder&) = delete;

    juce::File operator/ (const char* name) const { return path.getChildFile (name); }
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& f : path.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }
    juce::StringArray allNames() const
    {
        juce::StringArray result;
        for (const auto& f : path.findChildFiles (juce::File::findFiles, false))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }

    juce::File path;
};

} // namespace plenth::test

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
    /** The files' names, sorted; allNames() counts the hidden ones too. */
    juce::StringArray names() const { return namesOf (juce::File::findFiles | juce::File::ignoreHiddenFiles); }
    juce::StringArray allNames() const { return namesOf (juce::File::findFiles); }

    juce::File path;

private:
    juce::StringArray namesOf (int whatToFind) const
    {
        juce::StringArray result;
        for (const auto& f : path.findChildFiles (whatToFind, false))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }
};

} // namespace plenth::test

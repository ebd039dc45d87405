// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSize.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdlib>

namespace plenth::windowSize
{
namespace
{
    const juce::String defaultKey { "windowSize" };

    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Plenth";
        options.filenameSuffix = ".settings";
        options.folderName = "KOV Plenth";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    // The configuration folder a Linux user expects. JUCE's own looks for $XDG_CONFIG_HOME in
    // user-dirs.dirs, where it never is, so a user who moved the folder would not find the file.
    juce::File configurationFolder()
    {
#if JUCE_LINUX || JUCE_BSD
        if (const char* folder = std::getenv ("XDG_CONFIG_HOME"); folder != nullptr && juce::File::isAbsolutePath (folder))
            return juce::File (juce::CharPointer_UTF8 (folder));
#endif
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }
} // namespace

bool isChoice (int percent)
{
    return std::find (choices.begin(), choices.end(), percent) != choices.end();
}

juce::File settingsFile()
{
    return configurationFolder().getChildFile ("KOV Plenth").getChildFile ("Plenth.settings");
}

int userDefault()
{
    const juce::PropertiesFile settings (settingsFile(), settingsOptions());
    const int percent = settings.getIntValue (defaultKey, standard);
    return isChoice (percent) ? percent : standard;
}

void setUserDefault (int percent)
{
    if (! isChoice (percent))
        return;
    juce::PropertiesFile settings (settingsFile(), settingsOptions());
    settings.setValue (defaultKey, percent);
    settings.saveIfNeeded();
}

} // namespace plenth::windowSize

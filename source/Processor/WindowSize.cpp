// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSize.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>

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
} // namespace

bool isChoice (int percent)
{
    return std::find (choices.begin(), choices.end(), percent) != choices.end();
}

juce::File settingsFile()
{
    // the configuration folder a Linux user expects, where JUCE's own default is a dot folder
    // in the home folder
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("KOV Plenth").getChildFile ("Plenth.settings");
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

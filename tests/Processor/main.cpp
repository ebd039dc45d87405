// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The processor and a hosted plug-in expect JUCE to be initialised, with this thread as the
// message thread, as in a host.
int main (int argc, char** argv)
{
    // The plug-in keeps the user's window size in their configuration folder: the tests keep
    // theirs in a folder of their own.
    char folder[] = "/tmp/plenth-tests-config-XXXXXX";
    if (mkdtemp (folder) != nullptr)
        setenv ("XDG_CONFIG_HOME", folder, 1);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

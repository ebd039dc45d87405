// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include "support/OwnConfigFolder.h"

// The processor and a hosted plug-in expect JUCE to be initialised, with this thread as the
// message thread, as in a host.
int main (int argc, char** argv)
{
    const plenth::test::OwnConfigFolder config ("plenth-tests-config");
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace plenth::windowSize
{

/** The sizes the user can pick for the window, in per cent of its size at 100 %. */
constexpr std::array<int, 5> choices { 75, 100, 125, 150, 200 };
/** The size of a project saved before the size could be picked. */
constexpr int standard = 100;

/** Whether percent is one of the choices. */
bool isChoice (int percent);

/** The small settings file in the user's configuration folder
    ($XDG_CONFIG_HOME or ~/.config, then "KOV Plenth/Plenth.settings"). */
juce::File settingsFile();
/** The size new instances open at: the last one the user picked, or 100 %. */
int userDefault();
/** Keeps percent as the size new instances open at. */
void setUserDefault (int percent);

} // namespace plenth::windowSize

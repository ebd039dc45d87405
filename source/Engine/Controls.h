// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Seeds.h"

namespace plenth
{

/** One control, as the user meets it everywhere: the host's parameter list and automation, the
    window, plenth-master's options, its usage text and its man page all read it from here. */
struct Control
{
    const char* id;      // as hosts keep it in their projects: never change it
    const char* name;    // as the host lists it and the window labels it
    double low, high;    // the range, in the unit below
    double defaultValue; // a new instance's
    double step;         // the finest step a host or a knob makes
    const char* unit;    // shown after the value, or nothing
    const char* lowEnd;  // what the low end does, in the words the user reads
    const char* highEnd; // what the high end does
};

namespace controls
{
    inline constexpr Control water { "pl_water", "Water", 0.0, 130.0, 0.0, 0.1, "%", "leaves the track as it is", "pushes it louder" };
    /** The Water at which the master reaches the seed's loudness; above it, it goes louder. */
    inline constexpr double waterAtTheSeed = 100.0;

    inline constexpr Control seed { "pl_seed", "Seed", 0.0, numSeeds - 1.0, 0.0, 1.0, "", seedTable[0].name, seedTable[numSeeds - 1].name };
    inline constexpr Control sun { "pl_sun", "Sun", -100.0, 100.0, 0.0, 0.1, "", "Darker", "Brighter" };
    inline constexpr Control listen { "pl_listen", "Listen", 0.0, 1.0, 1.0, 1.0, "", "Before", "After" };
    /** A listening aid of the plug-in's alone: never automated, never in a render. */
    inline constexpr Control match { "pl_match", "Match", 0.0, 1.0, 0.0, 1.0, "", "Off", "On" };

    /** In the order the host lists them. */
    inline constexpr const Control* all[] { &water, &seed, &sun, &listen, &match };
} // namespace controls

} // namespace plenth

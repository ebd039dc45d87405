// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenView/GardenView.h"

namespace plenth
{

/** The garden view's model and what it asked the screen for, for the tests and benchmarks
    that drive it directly. */
struct GardenViewAccess
{
    static GardenModel& model (GardenView& view) { return view.model; }
    static GardenRepaints& repaints (GardenView& view) { return view.repaints; }
    static GardenScene& scene (GardenView& view) { return view.scene; }
};

} // namespace plenth

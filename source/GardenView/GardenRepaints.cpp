// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "GardenRepaints.h"
#include "GardenSky.h"

#include <cmath>

namespace plenth
{

GardenRepaints::StillLook GardenRepaints::stillLook (const GardenModel& model, const GardenParameters& controls)
{
    const bool busy = model.alive || ! model.particles.empty() || model.dragging || model.pouring || model.overWater > 0.01f || model.canPos != model.canHome;
    return { busy, controls.waterPercent(), controls.seed(), controls.sunAmount(), std::round (model.tooLoud * 64.0f) / 64.0f, model.canPos, model.tilt };
}

void GardenRepaints::ask (juce::Component& view, const GardenModel& model, const GardenParameters& controls)
{
    // A waiting garden whose still parts stay as they were asks the screen only for the
    // parts of the sky that move, where they were and where they are.
    const auto still = stillLook (model, controls);
    if (still.busy || ! (still == lastStill))
    {
        skyOnly = false;
        view.repaint();
    }
    else
    {
        // each mover's area where it was and where it is, as one rectangle: few rectangles
        // are few copies to the screen
        std::vector<juce::Rectangle<float>> before;
        garden::forEachSkyMover ((float) view.getWidth(), lastFrameTime, [&before] (juce::Rectangle<float> area)
                                 { before.push_back (area); });
        size_t n = 0;
        garden::forEachSkyMover ((float) view.getWidth(), model.time, [&] (juce::Rectangle<float> area)
                                 {
                                     const auto pixels = area.getUnion (before[n++]).getSmallestIntegerContainer().getIntersection (view.getLocalBounds());
                                     skyAreas.add (pixels);
                                     view.repaint (pixels); });
    }
    lastStill = still;
    lastFrameTime = model.time;
}

void GardenRepaints::drawn()
{
    skyAreas.clear();
    skyOnly = true; // until the next step says otherwise
}

} // namespace plenth

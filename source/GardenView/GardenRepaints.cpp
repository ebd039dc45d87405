// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "GardenRepaints.h"
#include "GardenSky.h"

#include <algorithm>
#include <cmath>

namespace plenth
{

GardenRepaints::StillLook GardenRepaints::stillLook (const GardenModel& model, const GardenParameters& controls)
{
    const bool busy = model.alive || ! model.particles.empty() || model.dragging || model.pouring || model.overWater > 0.01f || model.canPos != model.canHome;
    return { busy, controls.waterPercent(), controls.seed(), controls.sunAmount(), std::round (model.tooLoud * 64.0f) / 64.0f, model.canPos, model.tilt };
}

double GardenRepaints::skyStepSeconds (const GardenParameters& controls) const
{
    return 0.5 / ((double) garden::fastestSkyMover (controls.sunAmount()) * (double) pixelScale);
}

void GardenRepaints::ask (juce::Component& view, const GardenModel& model, const GardenParameters& controls)
{
    const auto still = stillLook (model, controls);
    if (! onlyTheSkyMoves (still))
    {
        asked = Asked::whole;
        view.repaint();
        skyDrawnAt = model.time;
    }
    else if (model.time - skyDrawnAt >= skyStepSeconds (controls))
    {
        // A waiting garden whose still parts stay as they were asks the screen only for the
        // parts of the sky that move, where they were and where they are: each mover's two
        // places as one rectangle, since few rectangles are few copies to the screen.
        std::vector<juce::Rectangle<float>> before;
        garden::forEachSkyMover ((float) view.getWidth(), skyDrawnAt, [&before] (juce::Rectangle<float> area)
                                 { before.push_back (area); });
        size_t n = 0;
        garden::forEachSkyMover ((float) view.getWidth(), model.time, [&] (juce::Rectangle<float> area)
                                 {
                                     const auto pixels = area.getUnion (before[n++]).getSmallestIntegerContainer().getIntersection (view.getLocalBounds());
                                     skyAreas.add (pixels);
                                     view.repaint (pixels); });
        asked = std::max (asked, Asked::sky);
        skyDrawnAt = model.time;
    }
    lastStill = still;
}

double GardenRepaints::secondsUntilChange (const GardenModel& model, const GardenParameters& controls) const
{
    if (! onlyTheSkyMoves (stillLook (model, controls)))
        return 0.0;
    return std::max (0.0, skyDrawnAt + skyStepSeconds (controls) - model.time);
}

void GardenRepaints::drawn (float scale)
{
    skyAreas.clear();
    asked = Asked::nothing;
    pixelScale = scale;
}

} // namespace plenth

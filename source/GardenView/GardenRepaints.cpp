// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "GardenRepaints.h"
#include "GardenSky.h"

#include <algorithm>
#include <cmath>

namespace plenth
{

GardenRepaints::WholeLook GardenRepaints::wholeLook (int width, int height, const GardenModel& model, const GardenParameters& controls)
{
    return { width, height, model.alive, controls.seed(), controls.sunAmount(), std::round (model.tooLoud * 64.0f) / 64.0f };
}

bool GardenRepaints::isBusy (const GardenModel& model)
{
    return model.alive || ! model.particles.empty() || model.dragging || model.pouring || model.overWater > 0.01f || model.canPos != model.canHome;
}

double GardenRepaints::skyStepSeconds (const GardenParameters& controls) const
{
    return 0.5 / ((double) garden::fastestSkyMover (controls.sunAmount()) * (double) pixelScale);
}

void GardenRepaints::ask (juce::Component& view, GardenScene& scene, const GardenModel& model, const GardenParameters& controls)
{
    const auto whole = wholeLook (view.getWidth(), view.getHeight(), model, controls);
    const auto parts = scene.movingParts();
    if (asked == Asked::whole || ! (whole == lastWhole))
    {
        asked = Asked::whole;
        areas.clear();
        view.repaint();
        skyDrawnAt = model.time;
        movedMoreThanTheSky = true;
    }
    else
    {
        askForMovedParts (view, parts, model, controls);
    }
    lastWhole = whole;
    lastParts = parts;
}

void GardenRepaints::askForMovedParts (juce::Component& view, const GardenScene::Parts& now, const GardenModel& model, const GardenParameters& controls)
{
    const auto& before = lastParts;
    std::vector<juce::Rectangle<int>> moved;
    const auto where = [&moved] (juce::Rectangle<int> was, juce::Rectangle<int> is)
    {
        if (! was.isEmpty())
            moved.push_back (was);
        if (! is.isEmpty())
            moved.push_back (is);
    };
    // drawn anew in every frame they are in, where they were and are as one, since they move
    // a little a frame
    for (auto part : { &GardenScene::Parts::row, &GardenScene::Parts::bee, &GardenScene::Parts::particles, &GardenScene::Parts::puddle })
        if (const auto area = (before.*part).getUnion (now.*part); ! area.isEmpty())
            moved.push_back (area);
    // drawn from kept pictures: only when what they show changes
    if (before.water != now.water || before.gauge != now.gauge)
        where (before.gauge, now.gauge);
    if (before.canLook != now.canLook || before.can != now.can)
        where (before.can, now.can);
    if (before.statusLook != now.statusLook || before.status != now.status)
        where (before.status, now.status);
    if (before.hintsShown != now.hintsShown || before.hints != now.hints)
        where (before.hints, now.hints);
    movedMoreThanTheSky = ! moved.empty();

    // The sky's movers, each where it was last drawn and where it is, as one rectangle, since
    // few rectangles are few copies to the screen. All of them are drawn again together, so
    // the screen shows the whole sky at one moment.
    std::vector<juce::Rectangle<int>> sky;
    garden::forEachSkyMover ((float) view.getWidth(), skyDrawnAt, [&sky] (juce::Rectangle<float> area)
                             { sky.push_back (area.getSmallestIntegerContainer()); });
    size_t n = 0;
    garden::forEachSkyMover ((float) view.getWidth(), model.time, [&] (juce::Rectangle<float> area)
                             {
                                 sky[n] = sky[n].getUnion (area.getSmallestIntegerContainer());
                                 ++n; });
    // What one area more costs, in pixels drawn (by the hosting benchmark): each goes to the
    // screen on its own, cleared, copied and sent by JUCE and answered by the X server, about
    // 20,000 pixels; and a pass over a live garden's plants about 64,000 more, over a waiting
    // garden's few shapes next to nothing.
    const std::int64_t passInPixels = 20000 + (now.row.isEmpty() ? 0 : 64000);
    const std::initializer_list<juce::Rectangle<int>> uncut { now.bee, now.hints };
    // The screen may not have drawn the last frame yet: what it asked for is drawn with this
    // frame, at this moment, as one frame's areas are, so that an area asked for again is not
    // drawn twice and a mover under it is drawn whole.
    if (asked == Asked::areas)
        moved.insert (moved.end(), areas.begin(), areas.end());
    areas.clear();
    auto toDraw = fewerAreas (std::move (moved), uncut, passInPixels);
    const auto isUnderAnArea = [&toDraw] (juce::Rectangle<int> mover)
    { return std::any_of (toDraw.begin(), toDraw.end(), [mover] (juce::Rectangle<int> area)
                          { return area.intersects (mover); }); };
    if (model.time - skyDrawnAt >= skyStepSeconds (controls) || std::any_of (sky.begin(), sky.end(), isUnderAnArea))
    {
        toDraw.insert (toDraw.end(), sky.begin(), sky.end());
        toDraw = fewerAreas (std::move (toDraw), uncut, passInPixels);
        skyDrawnAt = model.time;
    }

    for (const auto& area : toDraw)
        askFor (view, area);
}

std::vector<juce::Rectangle<int>> GardenRepaints::fewerAreas (std::vector<juce::Rectangle<int>> areas, std::initializer_list<juce::Rectangle<int>> uncut,
                                                              std::int64_t passInPixels)
{
    // Each area is drawn whole, with a pass over every shape of the scene, and goes to the
    // screen on its own, so two become one wherever that draws no more pixels than the two
    // and one area more would cost; and JUCE's renderer draws the bee and the hints a little
    // differently where an area's edge cuts them, so an area that reaches into one takes it
    // whole.
    const auto pixels = [] (juce::Rectangle<int> r)
    { return (std::int64_t) r.getWidth() * r.getHeight(); };
    for (bool changed = true; changed;)
    {
        changed = false;
        for (size_t a = 0; a < areas.size() && ! changed; ++a)
            for (size_t b = a + 1; b < areas.size() && ! changed; ++b)
                if (const auto both = areas[a].getUnion (areas[b]); pixels (both) <= pixels (areas[a]) + pixels (areas[b]) + passInPixels)
                {
                    areas[a] = both;
                    areas.erase (areas.begin() + (std::ptrdiff_t) b);
                    changed = true;
                }
        for (auto& area : areas)
            for (const auto whole : uncut)
                if (area.intersects (whole) && ! area.contains (whole))
                {
                    area = area.getUnion (whole);
                    changed = true;
                }
    }
    return areas;
}

void GardenRepaints::askFor (juce::Component& view, juce::Rectangle<int> area)
{
    const auto pixels = area.getIntersection (view.getLocalBounds());
    if (pixels.isEmpty())
        return;
    // kept as asked, overlaps and all: an area cut into pieces would cut the bee and the
    // hints as well
    areas.addWithoutMerging (pixels);
    view.repaint (pixels);
    asked = Asked::areas;
}

double GardenRepaints::secondsUntilChange (const GardenModel& model, const GardenParameters& controls) const
{
    if (movedMoreThanTheSky || isBusy (model) || ! (wholeLook (lastWhole.width, lastWhole.height, model, controls) == lastWhole))
        return 0.0;
    return std::max (0.0, skyDrawnAt + skyStepSeconds (controls) - model.time);
}

void GardenRepaints::drawn (float scale)
{
    areas.clear();
    asked = Asked::nothing;
    pixelScale = scale;
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenParameters.h"
#include "GardenScene.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plenth
{

/** When the garden is drawn again, and how much of it. A change of what the still layers show
    (the garden waking or going back to wait, the seed, Sun, the mood's step, the size) draws
    the whole frame. Otherwise each frame asks only for what moved, where it was and where it
    is: the plant row, the bee, the particles and the puddle in every frame they are shown, the
    gauge, the can, the status pill and the hints when what they show changes, and the sky's
    movers once the fastest of them has moved half a pixel on the screen, or as soon as
    anything else is drawn over them, so that no mover is ever shown in two places at once. */
class GardenRepaints
{
public:
    /** What the screen was asked to draw again since the last frame was drawn. */
    enum class Asked
    {
        nothing,
        areas,
        whole
    };

    /** After the model's step: asks view's screen for what changed in scene. */
    void ask (juce::Component& view, GardenScene& scene, const GardenModel& model, const GardenParameters& controls);
    /** The next frame is drawn whole, whatever moved. */
    void drawWhole() { asked = Asked::whole; }
    /** The areas the next frame needs drawn again, or nothing when it needs all of it. */
    const juce::RectangleList<int>* onlyAreas() const { return asked == Asked::whole ? nullptr : &areas; }
    Asked pending() const { return asked; }
    /** Seconds of the model's time until the garden has something new to show, unless the
        music, a parameter or the mouse moves it first: none while anything but the sky moves. */
    double secondsUntilChange (const GardenModel& model, const GardenParameters& controls) const;
    /** The frame was drawn with scale physical pixels to a garden pixel. */
    void drawn (float scale);
    /** The model's time the sky was last asked for at: the screen shows its movers there. */
    double skyAskedAt() const { return skyDrawnAt; }

private:
    /** What decides the still layers and which parts are drawn at all; any change draws the
        whole frame. */
    struct WholeLook
    {
        int width = 0, height = 0;
        bool alive = false;
        int seed = 0;
        float sun = 0.0f, mood = 0.0f;
        bool operator== (const WholeLook&) const = default;
    };
    static WholeLook wholeLook (int width, int height, const GardenModel& model, const GardenParameters& controls);
    /** Whether something in the garden moves in every frame: the plants, the particles, the can. */
    static bool isBusy (const GardenModel& model);
    /** The model's seconds in which the fastest thing in the sky moves half a screen pixel. */
    double skyStepSeconds (const GardenParameters& controls) const;
    /** Adds the areas of the parts that moved since the last frame, and the sky's where due. */
    void askForMovedParts (juce::Component& view, const GardenScene::Parts& now, const GardenModel& model, const GardenParameters& controls);
    void askFor (juce::Component& view, juce::Rectangle<int> area);
    /** The areas as few as they can be without costing more, none cutting into an uncut one;
        passInPixels: what drawing one area more costs, in pixels drawn. */
    static std::vector<juce::Rectangle<int>> fewerAreas (std::vector<juce::Rectangle<int>> areas, std::initializer_list<juce::Rectangle<int>> uncut,
                                                         std::int64_t passInPixels);

    WholeLook lastWhole;
    GardenScene::Parts lastParts;
    bool movedMoreThanTheSky = true; // in the last frame asked for
    double skyDrawnAt = 0.0;         // the model's time the sky was last asked for
    float pixelScale = 1.0f;         // of the last frame drawn
    Asked asked = Asked::whole;
    juce::RectangleList<int> areas; // asked for since the last frame drawn, unless whole
};

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plenth
{

/** When the garden is drawn again, and how much of it: after each step of the model the whole
    frame, or, while a waiting garden's still parts stay as they were, only the parts of the sky
    that move, once the fastest of them has moved half a pixel on the screen. */
class GardenRepaints
{
public:
    /** What the screen was asked to draw again since the last frame was drawn. */
    enum class Asked
    {
        nothing,
        sky,
        whole
    };

    /** After the model's step: asks view's screen for what changed. */
    void ask (juce::Component& view, const GardenModel& model, const GardenParameters& controls);
    /** The next frame is drawn whole, whatever moved. */
    void drawWhole() { asked = Asked::whole; }
    /** The areas the next frame needs drawn again, or nothing when it needs all of it. */
    const juce::RectangleList<int>* onlyAreas() const { return asked == Asked::whole ? nullptr : &skyAreas; }
    Asked pending() const { return asked; }
    /** Seconds of the model's time until the garden has something new to show, unless the
        music, a parameter or the mouse moves it first: none while anything but the sky moves. */
    double secondsUntilChange (const GardenModel& model, const GardenParameters& controls) const;
    /** The frame was drawn with scale physical pixels to a garden pixel. */
    void drawn (float scale);

private:
    /** What a frame's still parts show; while it stays the same and the garden is not busy
        (no plants, drops, can in the hand or puddle) only the sky moves. */
    struct StillLook
    {
        bool busy = true;
        float water = 0.0f;
        int seed = 0;
        float sun = 0.0f, mood = 0.0f;
        juce::Point<float> can;
        float tilt = 0.0f;
        bool operator== (const StillLook&) const = default;
    };
    static StillLook stillLook (const GardenModel& model, const GardenParameters& controls);
    /** Whether only the sky moves: the garden is not busy and its still parts look as before. */
    bool onlyTheSkyMoves (const StillLook& still) const { return ! still.busy && still == lastStill; }
    /** The model's seconds in which the fastest thing in the sky moves half a screen pixel. */
    double skyStepSeconds (const GardenParameters& controls) const;

    StillLook lastStill;
    double skyDrawnAt = 0.0; // the model's time the sky was last asked for
    float pixelScale = 1.0f; // of the last frame drawn
    Asked asked = Asked::whole;
    juce::RectangleList<int> skyAreas; // asked for since the last frame drawn, unless whole
};

} // namespace plenth

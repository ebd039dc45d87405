// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plenth
{

/** When the garden is drawn again, and how much of it: after each step of the model the whole
    frame, or, while a waiting garden's still parts stay as they were, only the parts of the sky
    that move. */
class GardenRepaints
{
public:
    /** After the model's step: asks view's screen for what changed. */
    void ask (juce::Component& view, const GardenModel& model, const GardenParameters& controls);
    /** The next frame is drawn whole, whatever moved. */
    void drawWhole() { skyOnly = false; }
    /** The areas the next frame needs drawn again, or nothing when it needs all of it. */
    const juce::RectangleList<int>* onlyAreas() const { return skyOnly ? &skyAreas : nullptr; }
    /** The frame was drawn: until the next step says otherwise, only the sky moves. */
    void drawn();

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

    StillLook lastStill;
    double lastFrameTime = 0.0;
    bool skyOnly = false;              // since the last paint only the sky moved ...
    juce::RectangleList<int> skyAreas; // ... in these areas
};

} // namespace plenth

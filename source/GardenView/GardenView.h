// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenRepaints.h"
#include "GardenScene.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plenth
{

/** The animated garden on the screen: the component that holds the garden's model on the
    plug-in's parameters, hands the mouse to the watering can, steps the model when the
    editor's timer calls advance() (sixty times a second while more than the sky moves), asks
    for the frame again as GardenRepaints decides and puts on the screen what GardenScene
    draws. Message thread only. */
class GardenView : public juce::Component
{
public:
    /** The garden of feed's columns on the parameters in state. */
    GardenView (const DisplayFeed& feed, juce::AudioProcessorValueTreeState& state);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One frame at the timestamp nowMs: the model moves on, the garden is repainted. */
    void advance (double nowMs);
    /** Seconds until the garden has something new to show, unless the music, a parameter or
        the mouse moves it first: none while more than the sky moves. */
    double secondsUntilChange() const;
    /** Called when the mouse moves or presses over the garden, before the garden takes it. */
    std::function<void()> onWake;
    /** Hands the thin shapes to JUCE's renderer instead of the pixel painter: the same frame,
        drawn the way the painter replaced, to weigh the two. */
    void drawShapesWithJuce (bool shouldUseJuce);

    /** What the garden shows. */
    const GardenModel& getModel() const { return model; }

private:
    void wake() const;

    GardenParameters controls;
    GardenModel model; // after the controls, which it ends a pour through as it goes
    GardenScene scene;
    GardenRepaints repaints;

    // the tests and benchmarks drive the model directly
    friend struct GardenViewAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GardenView)
};

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenModel.h"
#include "Processor/Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plenth
{

/** The animated garden on the screen: paints its model and hands the mouse to the
    watering can. The editor's timer calls advance() sixty times a second; paint() draws from
    the model and changes nothing. Message thread only. */
class GardenView : public juce::Component
{
public:
    using State = GardenModel::State;
    using Particle = GardenModel::Particle;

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
    /** Draws the can at the model's canPos, turned by its tilt. */
    void drawCan (juce::Graphics& g) const;

private:
    /** The model's controls: the plug-in's parameters, Water written as host gestures. */
    struct ParameterControls : GardenModel::Controls
    {
        explicit ParameterControls (juce::AudioProcessorValueTreeState& s);
        float waterPercent() const override;
        int seed() const override;
        float sunAmount() const; // -1 .. 1
        void beginPour() override;
        void setWaterPercent (float percent) override;
        void endPour() override;

        juce::RangedAudioParameter& water;
        // raw values, looked up once, so no frame searches for them by ID
        std::atomic<float>& waterValue;
        std::atomic<float>& seedValue;
        std::atomic<float>& sunValue;
    };

    ParameterControls controls;

public:
    GardenModel model; // after the controls, which it ends a pour through as it goes

private:
    void paintSky (juce::Graphics&, float sun) const;
    void paintSun (juce::Graphics&, float sun) const;
    void paintClouds (juce::Graphics&) const;
    void paintHills (juce::Graphics&) const;
    void paintSoil (juce::Graphics&) const;
    void paintRootsAndMeadow (juce::Graphics&) const;
    void paintGrass (juce::Graphics&) const;
    void paintPlants (juce::Graphics&, juce::Colour flowerColour) const;
    void paintSparkles (juce::Graphics&) const;
    void paintPuddle (juce::Graphics&) const;
    void paintBee (juce::Graphics&) const;
    void paintParticles (juce::Graphics&) const;
    void paintGauge (juce::Graphics&, float water) const;
    void paintStatus (juce::Graphics&) const;
    void paintWaitingSign (juce::Graphics&) const;
    void paintHints (juce::Graphics&, float water) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GardenView)
};

} // namespace plenth

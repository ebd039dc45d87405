// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenModel.h"
#include "PixelPainter.h"
#include "Processor/Parameters.h"
#include "Theme/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plenth
{

/** The animated garden on the screen: paints its model and hands the mouse to the
    watering can. The editor's timer calls advance() sixty times a second; paint() draws from
    the model and changes nothing of it.

    A frame is drawn into an image at the screen's own pixel size: the still layers (sky, sun,
    hills, soil) come from a second image, drawn again only when what shapes them changes, and
    the moving parts go over them, the thin ones straight into the pixels. Message thread
    only. */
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
    /** Hands the thin shapes to JUCE's renderer instead of the pixel painter: the same frame,
        drawn the way the painter replaced, to weigh the two. */
    void drawShapesWithJuce (bool shouldUseJuce);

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
    /** What the still layers were drawn for; any change draws them again. */
    struct BackdropLook
    {
        int width = 0, height = 0;
        float scale = 0.0f, sun = 0.0f, mood = 0.0f;
        bool operator== (const BackdropLook&) const = default;
    };

    PixelPainter painter;
    juce::Image frame, backdrop; // at the screen's pixel size
    BackdropLook backdropLook;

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
    StillLook lastStill;
    double lastFrameTime = 0.0;
    bool skyOnly = false;              // since the last paint only the sky moved ...
    juce::RectangleList<int> skyAreas; // ... in these areas

    StillLook stillLook() const;
    /** Asks the screen for the frame: all of it, or where only the sky moved, only there. */
    void repaintChanges();

    /** The still layers' look now: the too-loud mood in steps of 1/64 (under one colour level),
        so a changing mood draws them again only every few frames. */
    BackdropLook currentBackdropLook (float scale, float sun) const;
    void drawBackdrop (const BackdropLook&);
    // the parts of the picture that seldom change, kept as they were last drawn
    CachedPicture<float> gaugePicture;
    CachedPicture<std::pair<float, juce::Point<float>>> canPicture;
    CachedPicture<std::pair<juce::String, State>> statusPicture;
    CachedPicture<int> signPicture;
    std::vector<juce::Point<float>> grassBlades; // the grass band's top edge, placed by resized()
    juce::String measuredStatus;                 // the status message whose width is known
    float measuredStatusWidth = 0.0f;

    /** Draws the frame in area (garden coordinates): the still layers, then the scene. */
    void drawFrame (juce::Rectangle<int> area, float scale, float sun);
    /** The moving parts and the overlays, over the still layers in g (scaled by scale). */
    void paintScene (juce::Graphics& g, float scale, float sun);
    /** Lays a kept picture of area over the frame, drawn again first if its key changed. */
    template <typename Key, typename Draw>
    void layPicture (CachedPicture<Key>& picture, float scale, juce::Rectangle<float> area, const Key& key, Draw&& draw);
    /** The width of message in the status pill's font. */
    float statusWidth (const juce::String& message);

    void paintSky (juce::Graphics&, float sun, float mood) const;
    void paintSunGlow (juce::Graphics&, float sun) const;
    void paintSunRays (float sun);
    void paintClouds();
    void paintHills (juce::Graphics&, float mood) const;
    void paintSoil (juce::Graphics&) const;
    void paintRoots();
    void paintMeadow();
    void placeGrass();
    void paintGrass (float mood);
    void paintPlants (juce::Colour flowerColour);
    void paintSparkles();
    void paintPuddle();
    void paintBee (juce::Graphics&) const;
    void paintParticles();
    void paintGauge (juce::Graphics&, float water) const;
    void paintStatus (juce::Graphics&) const;
    void paintWaitingSign (juce::Graphics&) const;
    void paintHints (juce::Graphics&, float water) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GardenView)
};

} // namespace plenth

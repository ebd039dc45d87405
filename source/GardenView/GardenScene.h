// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenParameters.h"
#include "PixelPainter.h"
#include "Theme/CachedPicture.h"

#include <array>

namespace plenth
{

/** What the garden draws, from its model and controls, changing neither.

    A frame is drawn into an image at the screen's own pixel size: the still layers (sky, sun,
    hills, soil) come from a second image, drawn again only when what shapes them changes, and
    the moving parts go over them back to front, the thin ones straight into the pixels by the
    pixel painter, the seldom-changing overlays from pictures kept as they were last drawn. */
class GardenScene
{
public:
    GardenScene (const GardenModel& model, const GardenParameters& controls);

    /** The garden's size, in its own coordinates. */
    void setSize (int newWidth, int newHeight);

    /** The frame at scale (image pixels per garden point): drawn whole, or only in areas (in
        garden coordinates) when they are given and the still layers stay as they were. */
    const juce::Image& draw (float scale, const juce::RectangleList<int>* areas);

    /** Hands the thin shapes to JUCE's renderer instead of the pixel painter. */
    void drawShapesWithJuce (bool shouldUseJuce) { painter.drawWithJuce (shouldUseJuce); }

    /** Draws the can at the model's canPos, turned by its tilt. */
    void drawCan (juce::Graphics& g) const;

    /** Where the frame's moving parts are drawn now, in garden coordinates, every pixel their
        edges touch included (empty: not drawn), with what decides the look of those that do
        not change with the model's time. The plant row, the bee, the particles and the puddle
        look different in every frame they are drawn in; the sky's movers are in GardenSky.h. */
    struct Parts
    {
        juce::Rectangle<int> row; // plants, roots, meadow and sparkles
        juce::Rectangle<int> bee, particles, puddle;
        juce::Rectangle<int> gauge, can, status, hints;
        float water = 0.0f;
        std::pair<float, juce::Point<float>> canLook;
        std::pair<juce::String, GardenModel::State> statusLook;
        int hintsShown = 0; // one bit a hint
    };
    Parts movingParts();

private:
    using State = GardenModel::State;
    using Particle = GardenModel::Particle;

    /** What the still layers were drawn for; any change draws them again. */
    struct BackdropLook
    {
        int width = 0, height = 0;
        float scale = 0.0f, sun = 0.0f, mood = 0.0f;
        bool operator== (const BackdropLook&) const = default;
    };

    const GardenModel& model;
    const GardenParameters& controls;
    int gardenWidth = 0, gardenHeight = 0;

    PixelPainter painter;
    juce::Image frame, backdrop; // at the screen's pixel size
    BackdropLook backdropLook;
    // the parts of the picture that seldom change, kept as they were last drawn
    CachedPicture<float> gaugePicture;
    CachedPicture<std::pair<float, juce::Point<float>>> canPicture;
    CachedPicture<std::pair<juce::String, State>> statusPicture;
    CachedPicture<int> signPicture;
    std::vector<juce::Point<float>> grassBlades; // the grass band's top edge, placed by setSize()
    juce::String measuredStatus;                 // the status message whose width is known
    float measuredStatusWidth = 0.0f;
    /** What the status line tells; it is formatted again only when this changes. */
    struct StatusFacts
    {
        float lufs = 0.0f;
        State state = State::waiting;
        int seed = -1;
        bool matched = false;
        bool operator== (const StatusFacts&) const = default;
    };
    StatusFacts statusFacts;
    juce::String status;

    int getWidth() const { return gardenWidth; }
    int getHeight() const { return gardenHeight; }
    juce::Rectangle<int> getLocalBounds() const { return { gardenWidth, gardenHeight }; }

    /** The still layers' look now: the too-loud mood in steps of 1/64 (under one colour level),
        so a changing mood draws them again only every few frames. */
    BackdropLook currentBackdropLook (float scale, float sun) const;
    void drawBackdrop (const BackdropLook&);
    /** Draws the frame in area (garden coordinates): the still layers, then the scene. */
    void drawFrame (juce::Rectangle<int> area, float scale, float sun);
    /** The moving parts and the overlays, over the still layers in g (scaled by scale). */
    void paintScene (juce::Graphics& g, float scale, float sun);
    /** The band the plants, their roots and sparkles stay in. */
    juce::Rectangle<float> plantArea() const;
    /** How far up the plant row draws and how far down its roots reach, now. */
    juce::Range<float> rowHeights() const;
    juce::Rectangle<float> gaugeArea() const;
    juce::Rectangle<float> canArea() const;
    juce::Rectangle<float> statusArea (const juce::String& message);
    juce::Rectangle<float> beeArea() const;
    juce::Rectangle<float> puddleArea() const;
    juce::Rectangle<float> particlesArea() const;
    /** A hint box over the garden; bit 0: none. */
    struct Hint
    {
        int bit = 0;
        juce::Rectangle<float> box;
        const char* text = "";
        bool isWarning = false;
    };
    /** The hints shown now: at most two. */
    std::array<Hint, 2> hints (float water) const;
    /** Lays a kept picture of area over the frame, drawn again first if its key changed. */
    template <typename Key, typename Draw>
    void layPicture (CachedPicture<Key>& picture, float scale, juce::Rectangle<float> area, const Key& key, Draw&& draw);
    /** The live garden's status line (the model's), formatted anew only when it tells
        something new: the frame asks for it twice. */
    const juce::String& statusMessage();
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
};

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace plenth
{

/** The animated garden: every display column of the engine becomes a plant whose height
    follows the output's peak and whose roots follow the input's, and the whole garden's mood
    follows the output's loudness over the last 8 seconds against the seed's target. The user
    pours the watering can over the plants to raise Water.

    Everything here runs on the message thread. The editor's timer calls advance() sixty
    times a second; paint() draws from the fields and changes none of them. The fields are
    public so that tests and pictures can read them; only the view writes them. */
class GardenView : public juce::Component
{
public:
    /** A water drop or a falling leaf. */
    struct Particle
    {
        enum class Kind : std::int32_t
        {
            drop = 0,
            leaf = 1
        };

        juce::Point<float> pos; // component pixels
        juce::Point<float> vel; // pixels per second, y downwards
        float life = 1.0f;      // removed once at or below 0
        float size = 1.0f;      // leaf size in pixels (4..7); 1 for drops
        float phase = 0.0f;     // leaf spin in radians; 0 for drops
        Kind kind = Kind::drop;
    };

    enum class State
    {
        waiting, // no input for 200 columns, or no column yet
        thirsty, // well below the target, or nothing measured
        ripe,    // near the target
        wilting, // somewhat too loud
        dying    // far too loud
    };

    static constexpr int historySize = 1024; // columns kept, by serial number modulo this
    static constexpr int windowSize = 200;   // the newest columns: 8 s at 25 columns a second
    static constexpr size_t maxParticles = 500;

    explicit GardenView (Processor& p);
    /** Ends the host gesture of a can that still pours, so no automation lane is left
        recording. */
    ~GardenView() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One frame at the timestamp nowMs (milliseconds, as juce::Time::getMillisecondCounterHiRes):
        takes new columns, updates the moods, pours, moves the particles and repaints. */
    void advance (double nowMs);
    /** Takes the columns completed since the previous frame and updates the scroll, the
        plant sizes, alive and gardenLufs. Called by advance. */
    void pullColumns (double dt);
    /** The garden's state from its current moods. */
    State state() const;
    /** The status line of a live garden: its loudness against the seed's target. */
    juce::String statusMessage() const;

    /** Where the can can be grabbed: 110 x 84 pixels around canPos. */
    juce::Rectangle<float> canBounds() const;
    /** The tip of the can's spout, where the drops are born. */
    juce::Point<float> spout() const;
    /** Draws the can at canPos, turned by tilt. */
    void drawCan (juce::Graphics& g) const;

    Processor& processor;
    double time = 0.0;        // animation clock: the sum of all frame steps, seconds
    double lastTickMs = -1.0; // the previous frame's timestamp; negative: none yet
    juce::Point<float> canPos, canHome;
    bool dragging = false; // the user holds the can
    bool pouring = false;  // ... over the plants, inside one host gesture
    bool alive = false;    // input reached the plug-in within the window
    float tilt = 0.0f;     // radians
    juce::Point<float> grabOffset;
    std::vector<Particle> particles; // oldest first

    // Per column, by serial number modulo historySize
    float inPeak[historySize] {};    // input sample peak, at most 1
    float outPeak[historySize] {};   // output sample peak, at most 1
    float colLufs[historySize] {};   // output momentary loudness, LUFS, or NoLoudness
    float plantSize[historySize] {}; // shown size, easing towards outPeak

    std::int64_t newest = -1; // serial number of the newest column taken; -1: none yet
    double scroll = 0.0;      // scroll position of the plant row, in serial numbers
    double idle = 1.0;        // seconds since a new column arrived
    int lastRingIndex = -1;   // the engine's columnIndex at the previous frame; -1: never read

    float gardenLufs = (float) NoLoudness;                // gated loudness of the window's columns
    float thirst = 1.0f, ripeness = 0.0f, tooLoud = 0.0f; // moods, 0..1
    float overWater = 0.0f;                               // 0 at 100 % Water, 1 at 130 %
    juce::Random rng { 7 };

private:
    float waterCarry = 0.0f; // what the parameter's 0.1 % step swallowed of this pour's raise

    float groundLine() const { return 0.68f * (float) getHeight(); }
    float rawParameter (const juce::String& id) const;
    double targetLufs() const;
    void updateMoods (double dt);
    void pour (double dt);
    void emitDrops (double dt);
    void maybeDropLeaf (double dt);
    void returnCan (double dt);
    void moveParticles (double dt);
    void cullParticles();
    void followNewest (double dt);
    void measureWindow (double dt);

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

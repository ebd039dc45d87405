// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Engine/Controls.h"
#include "Engine/DisplayFeed.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace plenth
{

/** What the garden is at any moment, apart from how it is drawn: every display column of the
    engine becomes a plant whose height follows the output's peak and whose roots follow the
    input's, and the whole garden's mood follows the output's loudness over the last 8 seconds
    against the seed's target. The user pours the watering can over the plants to raise Water.

    Fed by the engine's display feed and the parameters, advanced by time; message thread
    only. The fields are public for the view and the tests to read; only the model writes
    them. */
class GardenModel
{
public:
    /** The parameters the garden reads and the watering can writes. */
    struct Controls
    {
        virtual ~Controls() = default;
        virtual float waterPercent() const = 0;
        virtual int seed() const = 0;
        /** Whether Match turns Before or After down: what is heard is then not the master. */
        virtual bool isMatched() const { return false; }
        /** One pour is one host gesture on Water: begun, set any number of times, ended. */
        virtual void beginPour() = 0;
        virtual void setWaterPercent (float percent) = 0;
        virtual void endPour() = 0;
    };

    /** A water drop or a falling leaf. */
    struct Particle
    {
        enum class Kind : std::int32_t
        {
            drop = 0,
            leaf = 1
        };

        juce::Point<float> pos; // pixels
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

    GardenModel (const DisplayFeed& feed, Controls& controls);
    /** Ends the host gesture of a can that still pours, so no automation lane is left
        recording. */
    ~GardenModel();

    /** The garden's size in pixels; a resting can goes to its place. */
    void setSize (float width, float height);

    /** One frame at the timestamp nowMs (milliseconds, as juce::Time::getMillisecondCounterHiRes):
        takes new columns, updates the moods, pours and moves the particles. */
    void advance (double nowMs);
    /** Takes the columns completed since the previous frame and updates the scroll, the
        plant sizes, alive and gardenLufs. Called by advance. */
    void pullColumns (double dt);
    /** The garden's state from its current moods. */
    State state() const;
    /** The status line of a live garden: its loudness against the seed's target. */
    juce::String statusMessage() const;
    /** What the status ends with while Match is on, so that a print made then is seen to be
        no master. */
    static constexpr const char* matchedNote = "Matched: not for export";
    /** The chosen seed's target loudness, LUFS. */
    double targetLufs() const;
    /** The ground line's height in pixels from the top. */
    float groundLine() const { return 0.68f * height; }

    /** Where the can can be grabbed: 110 x 84 pixels around canPos. */
    juce::Rectangle<float> canBounds() const;
    /** The tip of the can's spout, where the drops are born. */
    juce::Point<float> spout() const;
    /** The user presses at p: grabs the can if p is on it. Returns whether it did. */
    bool grab (juce::Point<float> p);
    /** The user drags to p: a grabbed can follows. */
    void dragTo (juce::Point<float> p);
    /** The user lets go: the pour's gesture ends and the can glides home. */
    void release();

    float width = 0.0f, height = 0.0f;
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

    float gardenLufs = (float) NoLoudness;                // gated loudness of the window's columns
    float thirst = 1.0f, ripeness = 0.0f, tooLoud = 0.0f; // moods, 0..1
    float overWater = 0.0f;                               // 0 at 100 % Water, 1 at its top
    juce::Random rng { 7 };

private:
    Controls& controls;
    DisplayFeed::Reader columns;
    float waterCarry = 0.0f; // what the parameter's 0.1 % step swallowed of this pour's raise

    void updateMoods (double dt);
    void pour (double dt);
    void emitDrops (double dt);
    void maybeDropLeaf (double dt);
    void returnCan (double dt);
    void moveParticles (double dt);
    void cullParticles();
    void followNewest (double dt);
    void measureWindow (double dt);

    JUCE_DECLARE_NON_COPYABLE (GardenModel)
};

} // namespace plenth

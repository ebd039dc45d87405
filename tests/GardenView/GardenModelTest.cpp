// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "support/GardenFixture.h"

#include <cmath>

using namespace plenth;
using namespace plenth::test;

namespace
{
using Garden = GardenFixture;
using State = GardenModel::State;

// the garden's loudness of a window whose columns have these loudnesses, computed the long way
double gatedLoudness (const std::vector<float>& lufs)
{
    // Averages powers, not decibels. It divides by the count, so an empty list must never reach
    // it.
    const auto mean = [] (const std::vector<double>& p)
    {
        double s = 0.0;
        for (double v : p)
            s += v;
        return s / (double) p.size();
    };
    std::vector<double> above;
    // Strictly above: a column at exactly -70 is left out.
    for (float l : lufs)
        if (l > -70.0f)
            above.push_back (std::pow (10.0, l / 10.0));
    if (above.empty())
        return NoLoudness;
    // The relative gate lies 10 below the mean of what passed the absolute one. With 150 columns
    // at -20 and 50 at -45 the mean is about -21.2 and the gate -31.2, so the -45s drop out and
    // the result is -20. With 50 at -27 instead, the gate is about -31.0, they count, and the
    // result is about -21.0.
    const double gate = 10.0 * std::log10 (mean (above)) - 10.0;
    std::vector<double> gated;
    for (float l : lufs)
        if (l > -70.0f && l > gate)
            gated.push_back (std::pow (10.0, l / 10.0));
    return gated.empty() ? NoLoudness : 10.0 * std::log10 (mean (gated));
}
} // namespace

TEST_F (Garden, FreshViewWaitsWithThirstyMoods)
{
    EXPECT_EQ (garden.state(), State::waiting);
    frame();
    EXPECT_FALSE (garden.alive);
    EXPECT_EQ (garden.gardenLufs, (float) NoLoudness);
    // -1 stands for no column taken yet; the first one taken gets index 0.
    EXPECT_EQ (garden.newest, -1);
    EXPECT_EQ (garden.state(), State::waiting);
    EXPECT_FLOAT_EQ (garden.thirst, 1.0f);
}

TEST_F (Garden, FrameTimeFirstClampedAndBackwards)
{
    const struct
    {
        double nowMs;
        double expectedDt;
    } steps[] = {
        { 5000.0, 1.0 / 60.0 }, // the first frame, whatever the timestamp
        { 5020.0, 0.02 },
        { 5520.0, 0.1 }, // a stall counts as 0.1 s
        { 5420.0, 0.0 }, // a timestamp that goes back counts as nothing
        { 5430.0, 0.01 },
    };
    double before = 0.0;
    for (const auto& s : steps)
    {
        // The steps depend on each other, since each dt is measured from the timestamp before it.
        // The last row shows that a backward step also moves that reference: 5430 counts 0.01 s
        // from 5420, not nothing from 5520.
        garden.advance (s.nowMs);
        EXPECT_NEAR (garden.time - before, s.expectedDt, 1e-12) << "at " << s.nowMs;
        before = garden.time;
    }
}

TEST_F (Garden, TakesOnlyColumnsThatArriveAfterTheFirstFrame)
{
    // These arrive before the first frame, which only notes where the feed stands, so they never
    // enter the history.
    pushColumns (10, 0.5f, 0.5f, -20.0f);
    frame();
    EXPECT_EQ (garden.newest, -1) << "the first frame takes nothing";

    pushColumns (3, 0.25f, 0.75f, -18.0f);
    frame();
    // Three columns after -1 give the indices 0, 1 and 2.
    EXPECT_EQ (garden.newest, 2);
    EXPECT_FLOAT_EQ (garden.inPeak[2], 0.25f);
    EXPECT_FLOAT_EQ (garden.colLufs[2], -18.0f);

    // The feed's position comes round to the same place in the ring, so the garden cannot tell
    // this from no new column and the index stays.
    pushColumns (DisplayFeed::ringSize, 0.5f, 0.5f, -20.0f);
    frame();
    EXPECT_EQ (garden.newest, 2) << "a whole turn of the ring looks like no column";

    // With the loud one below, 301 columns arrive between two frames. Only 200 are taken, and the
    // index advances by those alone: 2 + 200 = 202.
    pushColumns (300, 0.1f, 0.1f, -30.0f);
    pushColumn (2.0f, 3.0f, -9.0f);
    frame();
    EXPECT_EQ (garden.newest, 202) << "only the newest 200 are taken";
    // The history is itself a ring, so a column's index has to be wrapped before it is used as a
    // slot.
    const auto slot = (size_t) (garden.newest % GardenModel::historySize);
    EXPECT_EQ (garden.inPeak[slot], 1.0f) << "peaks are clamped to 1";
    EXPECT_EQ (garden.outPeak[slot], 1.0f);
    EXPECT_EQ (garden.colLufs[slot], -9.0f);
    EXPECT_EQ (garden.inPeak[(size_t) (garden.newest - 1)], 0.1f);
}

TEST_F (Garden, ScrollFollowsAndJumpsAfterAPause)
{
    frame();
    play (2.0, 0.5f, 0.5f, -20.0f);
    EXPECT_LE (garden.scroll, (double) garden.newest);
    // While music plays, the row trails the newest column by up to six columns and never runs
    // ahead of it.
    EXPECT_GE (garden.scroll, (double) garden.newest - 6.0);

    for (int f = 0; f < 40; ++f) // 0.67 s without columns
        frame();
    EXPECT_NEAR (garden.scroll, (double) garden.newest, 0.05) << "glides onto the newest column";

    pushColumn (0.5f, 0.5f, -20.0f);
    frame();
    // jumps to newest - 1, then follows at the nominal 25 columns a second for one frame
    EXPECT_NEAR (garden.scroll, (double) garden.newest - 1.0 + 25.0 / 60.0, 1e-9);

    // three seconds without frames (a hidden window) while the music plays on: the row
    // shows the newest columns at once instead of racing six columns behind them
    pushColumns (75, 0.5f, 0.5f, -20.0f);
    // 75 columns are 3 s at 25 a second, matching the length of this one late frame.
    frame (3000.0);
    EXPECT_NEAR (garden.scroll, (double) garden.newest, 1e-9);
}

TEST_F (Garden, LoudnessIsGatedAbsolutelyAndRelatively)
{
    const struct
    {
        const char* what;
        std::vector<float> window;
    } cases[] = {
        { "all at -70 or lower", std::vector<float> (200, -70.0f) },
        { "-70 is not counted", []
          { std::vector<float> v (100, -70.0f); v.resize (200, -20.0f); return v; }() },
        { "far under the relative gate", []
          { std::vector<float> v (150, -20.0f); v.resize (200, -45.0f); return v; }() },
        { "above the relative gate counts", []
          { std::vector<float> v (150, -20.0f); v.resize (200, -27.0f); return v; }() },
        { "the engine had nothing to say", std::vector<float> (200, (float) NoLoudness) },
    };
    for (const auto& c : cases)
    {
        // A new model for each case, so that no columns of an earlier case remain in the window.
        GardenModel view (feed, controls);
        view.setSize (1072.0f, 470.0f);
        // The first frame takes no columns, so it has to come before the pushes.
        view.advance (0.0);
        for (float lufs : c.window)
            pushColumn (0.5f, 0.5f, lufs);
        // All 200 columns are taken in this single frame, which is as many as one frame accepts,
        // so the window holds exactly the case's values.
        view.advance (16.0);
        const double expected = gatedLoudness (c.window);
        EXPECT_NEAR (view.gardenLufs, expected, 1e-4) << c.what;
    }
}

// Moods depend on the distance to the seed's target. Seed 0 aims at -14, so -11.3 is 2.7 too loud:
// ripeness has fallen to 0.53 while tooLoud has climbed to 0.35, which reads as wilting. At -10
// the distance is 4 and tooLoud is full.
TEST_F (Garden, MoodsSettleOnTheStateOfEachLevel)
{
    const struct
    {
        int seed;
        float lufs;
        State state;
        float thirst, ripeness, tooLoud;
    } cases[] = {
        { 0, -14.0f, State::ripe, 0.0f, 1.0f, 0.0f },
        { 0, -10.0f, State::dying, 0.0f, 0.0f, 1.0f },
        { 0, -11.3f, State::wilting, 0.0f, 0.53f, 0.35f },
        { 0, -22.0f, State::thirsty, 1.0f, 0.0f, 0.0f },
        { 2, -9.0f, State::ripe, 0.0f, 1.0f, 0.0f },
        { 7, -9.0f, State::ripe, 0.0f, 1.0f, 0.0f },   // past the last preset: Club
        { -3, -14.0f, State::ripe, 0.0f, 1.0f, 0.0f }, // before the first: Streaming
    };
    for (const auto& c : cases)
    {
        // Moods move gradually, so each case starts from a fresh model instead of from the mood
        // the last one ended in.
        GardenModel view (feed, controls);
        view.setSize (1072.0f, 470.0f);
        controls.seedIndex = c.seed; // beyond the table too: the garden clamps whatever it is given
        runOther (view, 12.0, [&] (int f)
                  {
                     // Every second frame gives 30 columns a second, so the 200 of the window are
                     // filled after about 6.7 s and the remaining time lets the moods settle.
                     if (f % 2 == 0)
                         pushColumn (0.5f, 0.5f, c.lufs); });
        const auto what = "seed " + std::to_string (c.seed) + " at " + std::to_string (c.lufs);
        EXPECT_EQ (view.state(), c.state) << what;
        EXPECT_NEAR (view.thirst, c.thirst, 0.02) << what;
        EXPECT_NEAR (view.ripeness, c.ripeness, 0.02) << what;
        EXPECT_NEAR (view.tooLoud, c.tooLoud, 0.02) << what;
    }
}

TEST_F (Garden, SilenceForEightSecondsReturnsToWaiting)
{
    frame();
    play (3.0, 0.5f, 0.5f, -14.0f);
    EXPECT_TRUE (garden.alive);
    // The window is 200 columns, 8 s at 25 a second. After 7.9 s of silence a few of the loud ones
    // are left; the 0.3 s below push them out.
    play (7.9, 0.0f, 0.0f, (float) NoLoudness);
    EXPECT_TRUE (garden.alive) << "a loud column is still in the window";
    play (0.3, 0.0f, 0.0f, (float) NoLoudness);
    EXPECT_FALSE (garden.alive);
    EXPECT_EQ (garden.state(), State::waiting);
}

TEST_F (Garden, OverWaterFollowsWaterAboveOneHundred)
{
    // Between the seed's level and the top overWater grows linearly, so halfway between them gives
    // 0.5; at or below the seed's level it is 0.
    const float atTheSeed = (float) controls::waterAtTheSeed, top = (float) controls::water.high;
    const struct
    {
        float water, expected;
    } cases[] = { { 0.0f, 0.0f }, { atTheSeed, 0.0f }, { (atTheSeed + top) / 2.0f, 0.5f }, { top, 1.0f } };
    for (const auto& c : cases)
    {
        controls.water = c.water;
        // The value glides to its goal, and one garden serves all rows, so each row gets 6 s to
        // get there from the row before.
        for (int f = 0; f < 6 * 60; ++f)
            frame();
        EXPECT_NEAR (garden.overWater, c.expected, 1e-3) << c.water;
    }
}

TEST_F (Garden, ParticlesAreCappedOldestFirst)
{
    for (int n = 0; n < 600; ++n)
    {
        GardenModel::Particle p;
        p.pos = { 500.0f, 10.0f };
        p.size = (float) n; // tells the particles apart
        p.kind = GardenModel::Particle::Kind::leaf;
        garden.particles.push_back (p);
    }
    frame();
    ASSERT_EQ (garden.particles.size(), GardenModel::maxParticles);
    // 600 went in and the first 100 were dropped, so the survivors run from 100 to 599 in their
    // old order.
    EXPECT_EQ (garden.particles.front().size, 100.0f);
    EXPECT_EQ (garden.particles.back().size, 599.0f);
}

TEST_F (Garden, LeavesFallOnlyFromALiveGardenThatIsTooLoud)
{
    const auto leaves = [] (const GardenModel& view)
    {
        return std::count_if (view.particles.begin(), view.particles.end(), [] (const auto& p)
                              { return p.kind == GardenModel::Particle::Kind::leaf; });
    };
    frame();
    // Shows that the two conditions are separate: tooLoud rises with the output's loudness even
    // while missing input keeps the garden from being alive.
    play (10.0, 0.0f, 0.5f, -9.0f); // loud output but no input: not alive
    EXPECT_FALSE (garden.alive);
    EXPECT_GT (garden.tooLoud, 0.9f);
    EXPECT_EQ (leaves (garden), 0);

    // Only the input peak changes, which makes the garden alive and lets the leaves fall.
    play (3.0, 0.5f, 0.5f, -9.0f); // alive and dying
    EXPECT_GT (leaves (garden), 0);
    for (const auto& p : garden.particles)
        if (p.kind == GardenModel::Particle::Kind::leaf)
        {
            EXPECT_GE (p.size, 4.0f);
            EXPECT_LE (p.size, 7.0f);
        }

    // d = 2.38: tooLoud rises to 0.19 and never passes 0.2
    GardenModel gentle (feed, controls);
    gentle.setSize (1072.0f, 470.0f);
    runOther (gentle, 20.0, [&] (int f)
              {
                 if (f % 2 == 0)
                     pushColumn (0.5f, 0.5f, -11.62f); });
    EXPECT_TRUE (gentle.alive);
    EXPECT_LE (gentle.tooLoud, 0.2f);
    // The lower bound proves that the mood did settle near its 0.19, just under the level where
    // leaves start, so the absence of leaves is not merely a garden that had no time to react.
    EXPECT_GT (gentle.tooLoud, 0.18f);
    EXPECT_EQ (leaves (gentle), 0);
}

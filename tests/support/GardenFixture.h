// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenView/GardenModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace plenth::test
{

/** Water, the seed and the pour's gestures as a host would keep them: Water on the
    parameter's 0.1 % step within its range. */
struct TestControls : GardenModel::Controls
{
    float waterPercent() const override { return water; }
    int seed() const override { return seedIndex; }
    void beginPour() override
    {
        ++begins;
        isInGesture = true;
    }
    void setWaterPercent (float percent) override { water = std::clamp (std::round (percent * 10.0f) / 10.0f, 0.0f, (float) controls::water.high); }
    void endPour() override
    {
        ++ends;
        isInGesture = false;
    }

    float water = 0.0f;
    int seedIndex = 0;
    int begins = 0, ends = 0;
    bool isInGesture = false;
};

/** Columns written into a display feed the way the engine writes them, and a clock the test
    sets; a test fixture provides the garden that advances. */
struct GardenDriver : ::testing::Test
{
    virtual GardenModel& model() = 0;
    virtual void advance (double nowMs) = 0;

    void pushColumn (float inputPeak, float outputPeak, float loudness) { feed.pushColumn ({ inputPeak, outputPeak, loudness }); }

    void pushColumns (int count, float inputPeak, float outputPeak, float loudness)
    {
        for (int n = 0; n < count; ++n)
            pushColumn (inputPeak, outputPeak, loudness);
    }

    /** One frame, nowMs after the previous one (the first frame is at 0). */
    void frame (double stepMs = 1000.0 / 60.0)
    {
        clockMs = model().lastTickMs < 0.0 ? 0.0 : clockMs + stepMs;
        advance (clockMs);
    }

    /** Seconds of frames at 60 Hz with one column every 40 ms, as while the host plays. */
    void play (double seconds, float inputPeak, float outputPeak, float loudness)
    {
        const int frames = (int) std::lround (seconds * 60.0);
        for (int f = 0; f < frames; ++f)
        {
            columnClock += 1.0 / 60.0;
            while (columnClock >= 0.04)
            {
                pushColumn (inputPeak, outputPeak, loudness);
                columnClock -= 0.04;
            }
            frame();
        }
    }

    /** Runs another garden from its first frame for seconds of 60 Hz frames, calling
        beforeFrame (frame number) before each; this fixture's own clock is untouched. */
    template <typename Garden>
    static void runOther (Garden& other, double seconds, const std::function<void (int)>& beforeFrame)
    {
        double now = 0.0;
        for (int f = 0; f < (int) std::lround (seconds * 60.0); ++f, now += 1000.0 / 60.0)
        {
            beforeFrame (f);
            other.advance (now);
        }
    }

    DisplayFeed feed;
    double clockMs = 0.0, columnClock = 0.0;
};

/** A garden model of the editor's garden size, with no plug-in behind it. */
struct GardenFixture : GardenDriver
{
    GardenFixture() { garden.setSize (1072.0f, 470.0f); }

    GardenModel& model() override { return garden; }
    void advance (double nowMs) override { garden.advance (nowMs); }

    TestControls controls;
    GardenModel garden { feed, controls };
};

} // namespace plenth::test

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenView/GardenView.h"

#include <gtest/gtest.h>

#include <functional>

namespace plenth::test
{

/** A processor with a garden of the editor's size, driven by a clock the test sets and by
    columns written into the engine's ring the way the engine writes them. */
struct GardenFixture : ::testing::Test
{
    GardenFixture() { garden.setBounds (0, 0, 1072, 470); }

    /** Publishes one column as the engine does: the values, then the index with release. */
    void pushColumn (float inputPeak, float outputPeak, float loudness)
    {
        auto& e = processor.engine;
        const int i = (e.columnIndex.load (std::memory_order_relaxed) + 1) % Engine::numColumns;
        e.columns.inputPeak[i].store (inputPeak, std::memory_order_relaxed);
        e.columns.outputPeak[i].store (outputPeak, std::memory_order_relaxed);
        e.columns.loudness[i].store (loudness, std::memory_order_relaxed);
        e.columnIndex.store (i, std::memory_order_release);
    }

    void pushColumns (int count, float inputPeak, float outputPeak, float loudness)
    {
        for (int n = 0; n < count; ++n)
            pushColumn (inputPeak, outputPeak, loudness);
    }

    /** One frame, nowMs after the previous one (the first frame is at 0). */
    void frame (double stepMs = 1000.0 / 60.0)
    {
        clockMs = garden.lastTickMs < 0.0 ? 0.0 : clockMs + stepMs;
        garden.advance (clockMs);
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

    /** Runs another view from its first frame for seconds of 60 Hz frames, calling
        beforeFrame (frame number) before each; the garden's own clock is untouched. */
    static void runView (GardenView& view, double seconds, const std::function<void (int)>& beforeFrame)
    {
        double now = 0.0;
        for (int f = 0; f < (int) std::lround (seconds * 60.0); ++f, now += 1000.0 / 60.0)
        {
            beforeFrame (f);
            view.advance (now);
        }
    }

    void setPlain (const juce::String& id, float value)
    {
        auto* p = processor.state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float waterPercent() { return processor.state.getRawParameterValue (pid::water)->load(); }

    Processor processor;
    GardenView garden { processor };
    double clockMs = 0.0, columnClock = 0.0;
};

} // namespace plenth::test

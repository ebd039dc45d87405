// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The window's frame budget: the garden's frame step, its paint at the editor's size on JUCE's
// software renderer into an image (and the same frame with its thin shapes handed to JUCE's
// renderer instead of the pixel painter, to show what the painter saves; and a dying garden's,
// whose drooping stems cost the most), and the editor's whole frame, at 100 % and 200 % (the
// argument). A frame at 60 Hz has 16.7 ms for everything, the host's own drawing included.
// And a waiting garden's frame, only the sky's areas, as the resting window draws it.
// And the hand-over of the garden's moving row (its RGB frame) onto a window's ARGB pixels, by
// JUCE's renderer (0) and by the window's own renderer (1).
// Read the _median rows (seven runs).
#include "Editor/Editor.h"
#include "GardenView/GardenView.h"
#include "Theme.h"
#include "Theme/ScreenContext.h"
#include "support/GardenViewAccess.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace plenth;

namespace
{
constexpr double frameMs = 1000.0 / 60.0;

/** Publishes one column of a song, as the engine does. */
void pushColumn (DisplayFeed& feed, float peak, float lufs) { feed.pushColumn ({ 0.6f * peak, peak, lufs }); }

float songPeak (int n)
{
    return (float) (0.3 + 0.3 * std::abs (std::sin (0.21 * n)) + 0.35 * std::abs (std::sin (1.37 * n + 0.5)));
}

/** The plug-in's look as the default while it lives, as an open editor makes it. */
struct DefaultLook
{
    DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    theme::LookAndFeel look;
};

/** A ripe, over-watered garden with its window full of plants and 500 particles in the air:
    every layer of the picture has work to do. Or, far too loud, a dying one: its drooping
    stems turn back on themselves. */
struct BusyGarden
{
    explicit BusyGarden (float masterLufs = -14.0f, float waterPercent = 115.0f)
        : lufs (masterLufs)
    {
        garden.setBounds (0, 0, 1072, 470);
        auto* water = processor.state.getParameter (pid::water);
        water->setValueNotifyingHost (water->convertTo0to1 (waterPercent));
        for (int f = 0; f < 12 * 60; ++f)
            frame();

        juce::Random random (11);
        auto& model = GardenViewAccess::model (garden);
        model.particles.clear();
        for (size_t n = 0; n < GardenModel::maxParticles; ++n)
        {
            GardenModel::Particle p;
            p.pos = { 60.0f + 900.0f * random.nextFloat(), 20.0f + 120.0f * random.nextFloat() };
            p.vel = { 40.0f * random.nextFloat(), 20.0f };
            p.kind = n % 4 == 0 ? GardenModel::Particle::Kind::leaf : GardenModel::Particle::Kind::drop;
            p.size = 4.0f + 3.0f * random.nextFloat();
            model.particles.push_back (p);
        }
        particles = model.particles;
    }

    void frame()
    {
        if (++frames % 5 < 3)
            pushColumn (feed, songPeak (frames), lufs);
        now += frameMs;
        garden.advance (now);
    }

    float lufs;
    DefaultLook look;
    Processor processor;
    DisplayFeed feed;
    GardenView garden { feed, processor.state };
    std::vector<GardenModel::Particle> particles;
    double now = 0.0;
    int frames = 0;
};

void gardenAdvance (benchmark::State& state)
{
    BusyGarden busy;
    for (auto _ : state)
    {
        GardenViewAccess::model (busy.garden).particles = busy.particles; // 500 in the air every frame
        busy.frame();
        benchmark::DoNotOptimize (GardenViewAccess::model (busy.garden).gardenLufs);
    }
    state.counters["particles"] = (double) busy.particles.size();
}

/** The garden's paint at the window size in per cent given as the argument, as the window
    scales it; its thin shapes drawn by the pixel painter, or by JUCE's renderer as before it. */
void paintGarden (benchmark::State& state, bool shapesWithJuce, BusyGarden& busy)
{
    const float scale = (float) state.range (0) / 100.0f;
    busy.garden.drawShapesWithJuce (shapesWithJuce);
    juce::Image image (juce::Image::RGB, juce::roundToInt (1072 * scale), juce::roundToInt (470 * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        // a frame step of no time, untimed: the garden asks for a whole new frame, as each
        // frame of a live garden does, with nothing moved
        state.PauseTiming();
        busy.garden.advance (busy.now);
        state.ResumeTiming();
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        busy.garden.paint (g);
    }
    state.counters["columns"] = (double) (GardenViewAccess::model (busy.garden).newest - (std::int64_t) std::floor (GardenViewAccess::model (busy.garden).scroll) + 201);
}

void gardenPaint (benchmark::State& state)
{
    BusyGarden busy;
    paintGarden (state, false, busy);
}
void gardenPaintShapesByJuce (benchmark::State& state)
{
    BusyGarden busy;
    paintGarden (state, true, busy);
}
void gardenPaintDying (benchmark::State& state)
{
    BusyGarden busy (-6.0f, (float) controls::water.high);
    paintGarden (state, false, busy);
}

void gardenWaitingFrame (benchmark::State& state)
{
    // A waiting garden's frame as the resting window shows it: the step to the sky's next
    // half-pixel move, and the paint of only the areas that step asks for (the sun and the
    // clouds, where they were and are).
    const DefaultLook look;
    Processor processor;
    DisplayFeed feed;
    GardenView garden (feed, processor.state);
    garden.setBounds (0, 0, 1072, 470);
    juce::Image image (juce::Image::RGB, 1072, 470, true, juce::SoftwareImageType());
    double now = 0.0;
    const auto paint = [&]
    {
        juce::Graphics g (image);
        if (const auto* areas = GardenViewAccess::repaints (garden).onlyAreas())
            g.reduceClipRegion (*areas);
        garden.paint (g);
    };
    for (int f = 0; f < 12 * 60; ++f) // past the waiting garden's intro
    {
        now += frameMs;
        garden.advance (now);
        paint();
    }
    std::int64_t pixels = 0;
    for (auto _ : state)
    {
        now += 1000.0 * garden.secondsUntilChange() + frameMs;
        garden.advance (now);
        if (const auto* areas = GardenViewAccess::repaints (garden).onlyAreas())
            for (const auto& area : *areas)
                pixels += (std::int64_t) area.getWidth() * area.getHeight();
        paint();
    }
    state.counters["pixels"] = benchmark::Counter ((double) pixels, benchmark::Counter::kAvgIterations);
}

void editorFrame (benchmark::State& state)
{
    // one frame of the window (the garden's step, the readouts) and a repaint of the
    // whole window, as after the host uncovers it
    Processor processor;
    DisplayFeed feed;
    Editor editor (processor, feed);
    editor.setWindowSize ((int) state.range (0));
    editor.setVisible (true);
    auto* water = processor.state.getParameter (pid::water);
    water->setValueNotifyingHost (water->convertTo0to1 (115.0f));
    double now = 0.0;
    int frames = 0;
    const auto tick = [&]
    {
        if (++frames % 5 < 3)
            pushColumn (feed, songPeak (frames), -14.0f);
        now += frameMs;
        editor.garden.advance (now);
        editor.refresh();
    };
    for (int f = 0; f < 12 * 60; ++f)
        tick();
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        tick();
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
}

void frameOntoWindow (benchmark::State& state)
{
    const juce::Image row (juce::Image::RGB, 1072, 357, true, juce::SoftwareImageType());
    juce::Image window (juce::Image::ARGB, 1100, 720, true, juce::SoftwareImageType());
    const juce::RectangleList<int> clip { row.getBounds() + juce::Point<int> (14, 66) };
    for (auto _ : state)
    {
        const auto context = state.range (0) == 0 ? std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (window, juce::Point<int>(), clip)
                                                  : theme::screenContext (window, {}, clip);
        context->drawImage (row, juce::AffineTransform::translation (14.0f, 66.0f));
    }
}
} // namespace

BENCHMARK (frameOntoWindow)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly();
BENCHMARK (editorFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly();
BENCHMARK (gardenAdvance)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly();
BENCHMARK (gardenPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly();
BENCHMARK (gardenPaintDying)->Arg (100)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly();
BENCHMARK (gardenWaitingFrame)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly();
BENCHMARK (gardenPaintShapesByJuce)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

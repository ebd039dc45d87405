// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The garden's model: the column feed, its loudness, its moods and the particles.
#include "GardenView.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
namespace
{
    constexpr double frameLimitSeconds = 0.1; // a stalled timer never makes anything jump far
    constexpr double moodSeconds = 0.8;
    constexpr double plantSeconds = 0.16;
    constexpr float silenceLevel = 0.0001f; // an input peak above this keeps the garden alive
    constexpr double gateLufs = -70.0, relativeGateLu = -10.0;

    // One-pole step: the share of the way to the target that dt covers.
    double approach (double dt, double seconds) { return 1.0 - std::exp (-dt / seconds); }

    double powerOf (float lufs) { return std::pow (10.0, (double) lufs / 10.0); }
} // namespace

GardenView::GardenView (Processor& p)
    : processor (p)
{
    setOpaque (true);
    setRepaintsOnMouseActivity (false);
}

GardenView::~GardenView()
{
    if (pouring)
        processor.state.getParameter (pid::water)->endChangeGesture();
}

float GardenView::rawParameter (const juce::String& id) const
{
    return processor.state.getRawParameterValue (id)->load();
}

double GardenView::targetLufs() const
{
    const auto& table = seeds();
    const int index = std::clamp ((int) rawParameter (pid::seed), 0, (int) table.size() - 1);
    return table[(size_t) index].lufs;
}

GardenView::State GardenView::state() const
{
    if (! alive)
        return State::waiting;
    if (tooLoud > 0.6f)
        return State::dying;
    if (tooLoud > 0.15f)
        return State::wilting;
    if (ripeness > 0.5f)
        return State::ripe;
    return State::thirsty;
}

//==============================================================================
void GardenView::advance (double nowMs)
{
    double dt = 1.0 / 60.0;
    if (lastTickMs >= 0.0)
        dt = std::min (std::max ((nowMs - lastTickMs) / 1000.0, 0.0), frameLimitSeconds);
    lastTickMs = nowMs;
    time += dt;

    pullColumns (dt);
    updateMoods (dt);
    pour (dt);
    maybeDropLeaf (dt);
    returnCan (dt);
    moveParticles (dt);
    cullParticles();
    repaint();
}

void GardenView::updateMoods (double dt)
{
    float thirstTarget = 1.0f, ripeTarget = 0.0f, tooLoudTarget = 0.0f;
    if (gardenLufs > lowestValidLoudness)
    {
        const double d = gardenLufs - targetLufs(); // LU above the target
        thirstTarget = (float) std::clamp ((-1.5 - d) / 5.0, 0.0, 1.0);
        ripeTarget = (float) std::clamp (1.0 - std::max ({ 0.0, (d - 2.0) / 1.5, (-1.5 - d) / 2.0 }), 0.0, 1.0);
        tooLoudTarget = (float) std::clamp ((d - 2.0) / 2.0, 0.0, 1.0);
    }

    const auto k = (float) approach (dt, moodSeconds);
    thirst += k * (thirstTarget - thirst);
    ripeness += k * (ripeTarget - ripeness);
    tooLoud += k * (tooLoudTarget - tooLoud);

    const float overTarget = std::max (0.0f, (rawParameter (pid::water) / 100.0f - 1.0f) / 0.3f);
    overWater += (float) approach (dt, 0.5) * (overTarget - overWater);
}

void GardenView::maybeDropLeaf (double dt)
{
    if (! (tooLoud > 0.2f && alive))
        return;
    if (rng.nextFloat() >= (float) dt * tooLoud * 8.0f)
        return;

    // Born between x = 40 and W - 100, up to 45 % of the sky's height above the ground line.
    const auto w = (float) getWidth(), ground = groundLine();
    Particle leaf;
    const float u1 = rng.nextFloat(), u2 = rng.nextFloat(), u3 = rng.nextFloat(), u4 = rng.nextFloat(), u5 = rng.nextFloat();
    leaf.pos = { 40.0f + u1 * (w - 140.0f), (ground - 40.0f) - u2 * 0.45f * ground };
    leaf.vel = { (u3 - 0.5f) * 20.0f, 25.0f };
    leaf.size = 4.0f + 3.0f * u4;
    leaf.phase = 6.28f * u5;
    leaf.kind = Particle::Kind::leaf;
    particles.push_back (leaf);
}

void GardenView::moveParticles (double dt)
{
    const auto step = (float) dt;
    const float ground = groundLine();
    for (auto& p : particles)
    {
        if (p.kind == Particle::Kind::leaf)
        {
            // The sway is not stored in vel, so a leaf drifts back and forth around its fall.
            const auto sway = 18.0f * (float) std::sin (3.0 * time + p.phase);
            p.pos += juce::Point<float> (p.vel.x + sway, p.vel.y) * step;
            p.phase += 2.0f * step;
            if (p.pos.y > ground + 2.0f)
                p.life -= 1.5f * step; // fades out on the ground in two thirds of a second
        }
        else
        {
            p.vel.y += 900.0f * step;
            p.pos += p.vel * step;
            if (p.pos.y > ground + 4.0f)
                p.life = 0.0f;
        }
    }
}

void GardenView::cullParticles()
{
    std::erase_if (particles, [] (const Particle& p)
                   { return p.life <= 0.0f; });
    if (particles.size() > maxParticles)
        particles.erase (particles.begin(), particles.end() - (std::ptrdiff_t) maxParticles);
}

//==============================================================================
void GardenView::pullColumns (double dt)
{
    const auto& engine = processor.engine;
    constexpr int ringSize = Engine::numColumns;
    const int i = engine.columnIndex.load (std::memory_order_acquire);
    if (lastRingIndex < 0)
        lastRingIndex = i; // the first frame only learns where the ring stands
    const int n = (i - lastRingIndex + ringSize) % ringSize;
    lastRingIndex = i;

    if (n > 0)
    {
        const int m = std::min (n, windowSize);
        for (int r = i - m + 1; r <= i; ++r)
        {
            const int ring = (r + ringSize) % ringSize;
            const auto slot = (size_t) (++newest % historySize);
            inPeak[slot] = std::min (engine.columns.inputPeak[ring].load (std::memory_order_relaxed), 1.0f);
            outPeak[slot] = std::min (engine.columns.outputPeak[ring].load (std::memory_order_relaxed), 1.0f);
            colLufs[slot] = engine.columns.loudness[ring].load (std::memory_order_relaxed);
            plantSize[slot] = 0.0f;
        }
        if (idle > 0.5)
            scroll = (double) newest - 1.0; // after a pause the row jumps rather than races
        idle = 0.0;
        followNewest (dt);
    }
    else
    {
        idle += dt;
        if (newest >= 0)
        {
            if (idle > 0.25)
                scroll += approach (dt, 0.12) * ((double) newest - scroll);
            else
                followNewest (dt);
        }
    }

    measureWindow (dt);
}

void GardenView::followNewest (double dt)
{
    // The row moves at the column rate when it lags by one column, faster (up to 45 columns
    // a second) when it lags more, slower as it catches up; never more than six behind.
    const auto e = (double) newest;
    const double v = (e - 1.0 - scroll) * 0.6 + 1.0;
    const double speed = v < 0.4 ? 10.0 : 25.0 * std::min (v, 1.8);
    scroll = std::clamp (scroll + speed * dt, e - 6.0, e);
}

void GardenView::measureWindow (double dt)
{
    if (newest < 0)
    {
        alive = false;
        gardenLufs = (float) NoLoudness;
        return;
    }

    const std::int64_t first = std::max<std::int64_t> (newest - (windowSize - 1), 0);
    const auto g = (float) approach (dt, plantSeconds);
    bool anyInput = false;
    double sum = 0.0;
    int count = 0;
    for (auto s = first; s <= newest; ++s)
    {
        const auto slot = (size_t) (s % historySize);
        plantSize[slot] += (outPeak[slot] - plantSize[slot]) * g;
        anyInput = anyInput || inPeak[slot] > silenceLevel;
        if (colLufs[slot] > gateLufs)
        {
            sum += powerOf (colLufs[slot]);
            ++count;
        }
    }
    alive = anyInput;

    // Gated like BS.1770's integrated loudness: absolute gate, then 10 LU under the mean.
    gardenLufs = (float) NoLoudness;
    if (count == 0)
        return;
    const double gate = 10.0 * std::log10 (sum / count) + relativeGateLu;
    double gatedSum = 0.0;
    int gatedCount = 0;
    for (auto s = first; s <= newest; ++s)
    {
        const float lufs = colLufs[(size_t) (s % historySize)];
        if (lufs > gateLufs && lufs > gate)
        {
            gatedSum += powerOf (lufs);
            ++gatedCount;
        }
    }
    if (gatedCount > 0)
        gardenLufs = (float) (10.0 * std::log10 (gatedSum / gatedCount));
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The garden's model: the column feed, its loudness, its moods and the particles.
#include "GardenModel.h"
#include "Engine/LoudnessMeter.h"
#include "Engine/Voicing.h"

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

    // One-pole step: the share of the way to the target that dt covers.
    double approach (double dt, double seconds) { return 1.0 - std::exp (-dt / seconds); }

    double powerOf (float lufs) { return std::pow (10.0, (double) lufs / 10.0); }
} // namespace

GardenModel::GardenModel (const DisplayFeed& feed, Controls& c)
    : controls (c)
    , columns (feed)
{
}

GardenModel::~GardenModel()
{
    if (pouring)
        controls.endPour();
}

double GardenModel::targetLufs() const
{
    return seedAt (controls.seed()).lufs;
}

GardenModel::State GardenModel::state() const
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

juce::String GardenModel::statusMessage() const
{
    const juce::String a = juce::String (gardenLufs, 1) + " LUFS";
    const juce::String b = juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  target ")) + juce::String ((int) targetLufs());
    const juce::String matched = controls.isMatched() ? juce::String ("    ") + matchedNote : juce::String();
    switch (state())
    {
        case State::dying:
            return "Way too loud: " + a + b + ", the plants die" + matched;
        case State::wilting:
            return "Too loud: " + a + b + ", the plants wilt" + matched;
        case State::ripe:
            return juce::String (juce::CharPointer_UTF8 ("Ripe \xe2\x9c\x93  ")) + a + b + matched;
        case State::thirsty:
        case State::waiting:
            break;
    }
    return "Thirsty: " + a + b + matched;
}

//==============================================================================
void GardenModel::advance (double nowMs)
{
    double dt = 1.0 / 60.0;
    if (lastTickMs >= 0.0)
    {
        const double gap = (nowMs - lastTickMs) / 1000.0;
        dt = std::min (std::max (gap, 0.0), frameLimitSeconds);
        // A longer gap is a pause (a hidden window, a stalled host): the row jumps to what
        // came meanwhile rather than racing after it.
        if (gap > frameLimitSeconds)
            idle += gap;
    }
    lastTickMs = nowMs;
    time += dt;

    pullColumns (dt);
    updateMoods (dt);
    pour (dt);
    maybeDropLeaf (dt);
    returnCan (dt);
    moveParticles (dt);
    cullParticles();
}

void GardenModel::updateMoods (double dt)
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

    const float overTarget = voicing::overWatering (controls.waterPercent() / 100.0f);
    overWater += (float) approach (dt, 0.5) * (overTarget - overWater);
}

void GardenModel::maybeDropLeaf (double dt)
{
    if (! (tooLoud > 0.2f && alive))
        return;
    if (rng.nextFloat() >= (float) dt * tooLoud * 8.0f)
        return;

    // Born between x = 40 and W - 100, up to 45 % of the sky's height above the ground line.
    const auto w = width, ground = groundLine();
    Particle leaf;
    const float u1 = rng.nextFloat(), u2 = rng.nextFloat(), u3 = rng.nextFloat(), u4 = rng.nextFloat(), u5 = rng.nextFloat();
    leaf.pos = { 40.0f + u1 * (w - 140.0f), (ground - 40.0f) - u2 * 0.45f * ground };
    leaf.vel = { (u3 - 0.5f) * 20.0f, 25.0f };
    leaf.size = 4.0f + 3.0f * u4;
    leaf.phase = 6.28f * u5;
    leaf.kind = Particle::Kind::leaf;
    particles.push_back (leaf);
}

void GardenModel::moveParticles (double dt)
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

void GardenModel::cullParticles()
{
    std::erase_if (particles, [] (const Particle& p)
                   { return p.life <= 0.0f; });
    if (particles.size() > maxParticles)
        particles.erase (particles.begin(), particles.end() - (std::ptrdiff_t) maxParticles);
}

//==============================================================================
void GardenModel::pullColumns (double dt)
{
    const int n = columns.readSince (windowSize, [this] (const DisplayFeed::Column& c)
                                     {
                                         const auto slot = (size_t) (++newest % historySize);
                                         inPeak[slot] = std::min (c.inputPeak, 1.0f);
                                         outPeak[slot] = std::min (c.outputPeak, 1.0f);
                                         colLufs[slot] = c.loudness;
                                         plantSize[slot] = 0.0f; });
    if (n > 0)
    {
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

void GardenModel::followNewest (double dt)
{
    // The row moves at the column rate when it lags by one column, faster (up to 45 columns
    // a second) when it lags more, slower as it catches up; never more than six behind.
    const auto e = (double) newest;
    const double v = (e - 1.0 - scroll) * 0.6 + 1.0;
    const double speed = v < 0.4 ? 10.0 : 25.0 * std::min (v, 1.8);
    scroll = std::clamp (scroll + speed * dt, e - 6.0, e);
}

void GardenModel::measureWindow (double dt)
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
        if (colLufs[slot] > LoudnessMeter::absoluteGateLufs)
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
    const double gate = 10.0 * std::log10 (sum / count) + LoudnessMeter::relativeGateLu;
    double gatedSum = 0.0;
    int gatedCount = 0;
    for (auto s = first; s <= newest; ++s)
    {
        const float lufs = colLufs[(size_t) (s % historySize)];
        if (lufs > LoudnessMeter::absoluteGateLufs && lufs > gate)
        {
            gatedSum += powerOf (lufs);
            ++gatedCount;
        }
    }
    if (gatedCount > 0)
        gardenLufs = (float) (10.0 * std::log10 (gatedSum / gatedCount));
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Mastering.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

#include <string>

namespace plenth::master
{
class RunFiles;
}

namespace plenth::master::plot
{

// The picture's geometry: a chart of short-term loudness in dB against time.
constexpr int width = 1200, height = 520;
constexpr int chartLeft = 70, chartRight = width - 30, chartTop = 70, chartBottom = height - 50;
constexpr double topDb = 0.0, bottomDb = -42.0;

inline int yFor (double db)
{
    const double clamped = std::clamp (db, bottomDb, topDb);
    return chartTop + (int) std::lround ((topDb - clamped) / (topDb - bottomDb) * (chartBottom - chartTop));
}

const juce::Colour& backgroundColour();
const juce::Colour& beforeColour();
const juce::Colour& afterColour();
const juce::Colour& targetColour();
const juce::Colour& ceilingColour();

/** The short-term loudness of a track before and after, with the seed's target and the
    true-peak ceiling, as a picture. Message-thread-free: JUCE's software renderer only. */
juce::Image draw (const std::string& title, const Measurement& before, const Measurement& after, double targetLufs, double ceilingDb);

/** Writes the picture as a PNG, seen under its name only when whole, as the audio is (NewFile). */
bool writePng (const std::string& path, const juce::Image& image, bool replace, RunFiles& runFiles, const std::string& what, std::string& error);

} // namespace plenth::master::plot

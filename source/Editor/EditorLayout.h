// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// Where the window's parts go: shared by the editor's layout and its painting.
#pragma once

#include "Theme/Palette.h"

#include <juce_graphics/juce_graphics.h>

namespace plenth::layout
{

inline const juce::Rectangle<int> gardenR { 14, 66, 1072, 470 };
inline const juce::Rectangle<int> deckR { 14, 546, 1072, 160 };
inline const juce::Colour& waterTint = theme::colour::water;
inline const juce::Colour sunTint { 0xffffbf3a };

constexpr int windowWidth = 1100, windowHeight = 720;

/** The deck's four sections, from the left: x and width. */
struct Section
{
    const char* title;
    int x, width;
};
constexpr Section sections[] { { "Listen", 30, 210 }, { "Seed", 262, 356 }, { "Care", 636, 220 }, { "Loudness", 874, 196 } };

/** The parts of the deck that change while the window is open. */
inline juce::Rectangle<int> loudnessColumn() { return { deckR.getX() + 860, deckR.getY(), std::max (0, deckR.getWidth() - 860), deckR.getHeight() }; }
inline juce::Rectangle<int> statusLine() { return { deckR.getX(), deckR.getY() + 120, 620, std::max (0, deckR.getHeight() - 120) }; }
inline juce::Rectangle<int> seedDescriptionArea() { return { 262, deckR.getY() + 82, 356, 36 }; }

} // namespace plenth::layout

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The garden's own colours, shared by the scene and its overlays. Only the fonts come from
// the theme.
#pragma once

#include "Engine/Seeds.h"
#include "Theme/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace plenth::garden
{

inline const juce::Colour skyTop { 0xffa9d8ee };
inline const juce::Colour skyLow { 0xfff4f1df };
inline const juce::Colour soilTop { 0xff7b5537 };
inline const juce::Colour soilLow { 0xff4f3423 };
inline const juce::Colour grassDark { 0xff3c8a46 };
inline const juce::Colour thirstyCol { 0xffaab45c };     // what green turns into when thirsty
inline const juce::Colour wiltCol { 0xffb39a48 };        // ... when wilting
inline const juce::Colour deadCol { 0xff7a5634 };        // ... when dying
inline const juce::Colour& water = theme::colour::water; // drops, puddle, gauge
inline const juce::Colour ink { 0xff23313b };            // text and dark details
inline const juce::Colour okCol { 0xff2e8a47 };
inline const juce::Colour warnCol { 0xffc77a1e };
inline const juce::Colour badCol { 0xffc0392b };

inline const std::array<juce::Colour, 6> stemGreens { juce::Colour (0xff2f7a3c), juce::Colour (0xff23633a), juce::Colour (0xff3b8a3f),
                                                      juce::Colour (0xff2a6e4a), juce::Colour (0xff4a8a2e), juce::Colour (0xff1f5a36) };
inline const std::array<juce::Colour, 6> leafGreens { juce::Colour (0xff3f9a48), juce::Colour (0xff2f8a5a), juce::Colour (0xff5aa43a),
                                                      juce::Colour (0xff367d42), juce::Colour (0xff4f9e66), juce::Colour (0xff6aa83f) };

/** The flower colour of a seed, by its index (clamped). */
inline juce::Colour seedColour (int seed) { return juce::Colour (seedAt (seed).colour); }

} // namespace plenth::garden

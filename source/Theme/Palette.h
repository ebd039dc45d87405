// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The dark hardware look's colours, shared by the window and the tools' pictures. */
namespace plenth::theme
{

namespace colour
{
    inline const juce::Colour bg { 0xff121519 };        // window background
    inline const juce::Colour plate { 0xff1a1e23 };     // panel fill
    inline const juce::Colour plateHi { 0xff232830 };   // raised surfaces
    inline const juce::Colour plateLo { 0xff1a1e23 };   // the same as plate
    inline const juce::Colour groove { 0xff2c323a };    // hairlines and outlines
    inline const juce::Colour lcd { 0xff0b0e12 };       // LCD gradient, bottom
    inline const juce::Colour lcdLine { 0xff1f262e };   // LCD gradient, top (darkened)
    inline const juce::Colour text { 0xffe9edf0 };      // primary text
    inline const juce::Colour textDim { 0xffa9b1b9 };   // secondary text
    inline const juce::Colour textFaint { 0xff6e7782 }; // faint text and marks
    inline const juce::Colour accent { 0xffe0673f };    // default tint
    inline const juce::Colour accentHot { 0xffffa36b };
    inline const juce::Colour wave { 0xff5fe0bd }; // LED segments 1 to 10
    inline const juce::Colour waveDim { 0xff2d6b5b };
    inline const juce::Colour amber { 0xffffbf5e }; // LED segments 11 to 13
    inline const juce::Colour focus { 0xff79b8e6 }; // keyboard focus
    inline const juce::Colour clip { 0xffff5d6c };  // the top LED segment
    inline const juce::Colour water { 0xff4fa3e0 }; // the Water knob; the garden's drops and gauge
} // namespace colour

inline const juce::Colour headerColour { 0xff181c21 };

} // namespace plenth::theme

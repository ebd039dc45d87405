// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The garden's component: its model on the plug-in's parameters, the mouse and the frame.
#include "GardenView.h"

namespace plenth
{

GardenView::ParameterControls::ParameterControls (juce::AudioProcessorValueTreeState& s)
    : water (*s.getParameter (pid::water))
    , waterValue (*s.getRawParameterValue (pid::water))
    , seedValue (*s.getRawParameterValue (pid::seed))
    , sunValue (*s.getRawParameterValue (pid::sun))
{
}

float GardenView::ParameterControls::waterPercent() const { return waterValue.load(); }
int GardenView::ParameterControls::seed() const { return (int) seedValue.load(); }
float GardenView::ParameterControls::sunAmount() const { return sunValue.load() / 100.0f; }
void GardenView::ParameterControls::beginPour() { water.beginChangeGesture(); }
void GardenView::ParameterControls::setWaterPercent (float percent) { water.setValueNotifyingHost (water.convertTo0to1 (percent)); }
void GardenView::ParameterControls::endPour() { water.endChangeGesture(); }

//==============================================================================
GardenView::GardenView (const DisplayFeed& feed, juce::AudioProcessorValueTreeState& state)
    : controls (state)
    , model (feed, controls)
{
    setOpaque (true);
    setRepaintsOnMouseActivity (false);
}

void GardenView::resized()
{
    model.setSize ((float) getWidth(), (float) getHeight());
    placeGrass();
}

void GardenView::advance (double nowMs)
{
    model.advance (nowMs);
    repaintChanges();
}

void GardenView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (model.canBounds().contains (e.position) ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void GardenView::mouseDown (const juce::MouseEvent& e) { model.grab (e.position); }
void GardenView::mouseDrag (const juce::MouseEvent& e) { model.dragTo (e.position); }
void GardenView::mouseUp (const juce::MouseEvent&) { model.release(); }

} // namespace plenth

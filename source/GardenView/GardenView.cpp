// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The garden's component: its model on the plug-in's parameters, the mouse and the frame.
#include "GardenView.h"

namespace plenth
{

GardenView::GardenView (const DisplayFeed& feed, juce::AudioProcessorValueTreeState& state)
    : controls (state)
    , model (feed, controls)
    , scene (model, controls)
{
    setOpaque (true);
    setRepaintsOnMouseActivity (false);
}

void GardenView::resized()
{
    model.setSize ((float) getWidth(), (float) getHeight());
    scene.setSize (getWidth(), getHeight());
}

void GardenView::advance (double nowMs)
{
    model.advance (nowMs);
    repaints.ask (*this, scene, model, controls);
}

double GardenView::secondsUntilChange() const
{
    return repaints.secondsUntilChange (model, controls);
}

void GardenView::drawShapesWithJuce (bool shouldUseJuce)
{
    scene.drawShapesWithJuce (shouldUseJuce);
    repaints.drawWhole();
}

void GardenView::paint (juce::Graphics& g)
{
    // One image pixel per screen pixel, so the garden is as sharp at 200 % as at 100 %.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A paint the garden did not ask for (a snapshot, the window uncovered) shows the whole
    // frame as it is now. The areas asked for come back a pixel larger where the window's
    // size scales them.
    const auto* areas = repaints.onlyAreas();
    if (areas != nullptr && ! areas->getBounds().expanded (2).contains (g.getClipBounds()))
        areas = nullptr;
    const auto& frame = scene.draw (scale, areas);
    repaints.drawn (scale);

    // A plain copy onto the screen: the frame is already at its pixel size, and where the
    // garden's corner falls between two pixels (at 75 % or 125 %) it goes to the nearer one.
    // Only the part within the clip is handed over: the renderer builds an edge table for all
    // of the image it is given, however little of it the clip lets through.
    const auto shown = (g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer().getIntersection (frame.getBounds());
    if (shown.isEmpty())
        return;
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (frame.getClippedImage (shown), juce::AffineTransform::translation (shown.getPosition().toFloat()).scaled (1.0f / scale));
}

void GardenView::mouseMove (const juce::MouseEvent& e)
{
    wake();
    setMouseCursor (model.canBounds().contains (e.position) ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void GardenView::mouseDown (const juce::MouseEvent& e)
{
    wake();
    model.grab (e.position);
}

void GardenView::mouseDrag (const juce::MouseEvent& e)
{
    wake();
    model.dragTo (e.position);
}

void GardenView::mouseUp (const juce::MouseEvent&) { model.release(); }

void GardenView::wake() const
{
    if (onWake != nullptr)
        onWake();
}

} // namespace plenth

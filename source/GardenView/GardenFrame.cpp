// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// One frame of the garden: the still layers kept in an image, the moving parts drawn over a
// copy of it, back to front, and the whole put on the screen in one copy.
#include "GardenPalette.h"
#include "GardenSky.h"
#include "GardenView.h"

#include <cmath>
#include <cstring>

namespace plenth
{
namespace
{
    juce::Image imageOfSize (juce::Image image, int width, int height)
    {
        if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
            return image;
        return juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    }

    void copyPixels (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area)
    {
        const juce::Image::BitmapData source (from, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData destination (to, juce::Image::BitmapData::writeOnly);
        const auto rowBytes = (size_t) (area.getWidth() * source.pixelStride);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::memcpy (destination.getPixelPointer (area.getX(), y), source.getPixelPointer (area.getX(), y), rowBytes);
    }
} // namespace

void GardenView::paint (juce::Graphics& g)
{
    // One image pixel per screen pixel, so the garden is as sharp at 200 % as at 100 %.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float sun = controls.sunAmount();
    const auto look = currentBackdropLook (scale, sun);
    if (! (look == backdropLook))
    {
        drawBackdrop (look);
        skyOnly = false;
    }

    // The frame is kept from one paint to the next: while only the sky moves, only the areas
    // it moved in are drawn again.
    if (! skyOnly || ! frame.isValid() || frame.getBounds() != backdrop.getBounds())
    {
        frame = imageOfSize (frame, backdrop.getWidth(), backdrop.getHeight());
        drawFrame (getLocalBounds(), scale, sun);
    }
    else
    {
        for (const auto& area : skyAreas)
            drawFrame (area, scale, sun);
    }
    skyAreas.clear();
    skyOnly = true; // until the next frame says otherwise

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

void GardenView::drawFrame (juce::Rectangle<int> area, float scale, float sun)
{
    const auto pixels = (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (backdrop.getBounds());
    if (pixels.isEmpty())
        return;
    copyPixels (backdrop, frame, pixels);
    juce::Graphics scene (frame);
    scene.addTransform (juce::AffineTransform::scale (scale));
    scene.reduceClipRegion (area);
    painter.begin (frame, scale);
    painter.limitTo (pixels);
    paintScene (scene, scale, sun);
    painter.end();
}

void GardenView::drawShapesWithJuce (bool shouldUseJuce)
{
    painter.drawWithJuce (shouldUseJuce);
    skyOnly = false; // the next frame is drawn whole, the new way
}

GardenView::StillLook GardenView::stillLook() const
{
    const bool busy = model.alive || ! model.particles.empty() || model.dragging || model.pouring || model.overWater > 0.01f || model.canPos != model.canHome;
    return { busy, controls.waterPercent(), controls.seed(), controls.sunAmount(), std::round (model.tooLoud * 64.0f) / 64.0f, model.canPos, model.tilt };
}

void GardenView::repaintChanges()
{
    // A waiting garden whose still parts stay as they were asks the screen only for the
    // parts of the sky that move, where they were and where they are.
    const auto still = stillLook();
    if (still.busy || ! (still == lastStill))
    {
        skyOnly = false;
        repaint();
    }
    else
    {
        // each mover's area where it was and where it is, as one rectangle: few rectangles
        // are few copies to the screen
        std::vector<juce::Rectangle<float>> before;
        garden::forEachSkyMover ((float) getWidth(), lastFrameTime, [&before] (juce::Rectangle<float> area)
                                 { before.push_back (area); });
        size_t n = 0;
        garden::forEachSkyMover ((float) getWidth(), model.time, [&] (juce::Rectangle<float> area)
                                 {
                                     const auto pixels = area.getUnion (before[n++]).getSmallestIntegerContainer().getIntersection (getLocalBounds());
                                     skyAreas.add (pixels);
                                     repaint (pixels); });
    }
    lastStill = still;
    lastFrameTime = model.time;
}

GardenView::BackdropLook GardenView::currentBackdropLook (float scale, float sun) const
{
    return { juce::roundToInt (std::ceil ((float) getWidth() * scale - 0.01f)), juce::roundToInt (std::ceil ((float) getHeight() * scale - 0.01f)),
             scale, sun, std::round (model.tooLoud * 64.0f) / 64.0f };
}

void GardenView::drawBackdrop (const BackdropLook& look)
{
    backdropLook = look;
    backdrop = juce::Image (juce::Image::RGB, std::max (look.width, 1), std::max (look.height, 1), true, juce::SoftwareImageType());
    juce::Graphics g (backdrop);
    g.addTransform (juce::AffineTransform::scale (look.scale));
    paintSky (g, look.sun, look.mood);
    paintSunGlow (g, look.sun);
    paintHills (g, look.mood);
    paintSoil (g);
}

template <typename Key, typename Draw>
void GardenView::layPicture (CachedPicture<Key>& picture, float scale, juce::Rectangle<float> area, const Key& key, Draw&& draw)
{
    const auto& image = picture.update (scale, area, key, std::forward<Draw> (draw));
    painter.layPicture (image, picture.pixelOrigin());
}

void GardenView::paintScene (juce::Graphics& g, float scale, float sun)
{
    // The sun's rays and the clouds pass over the sky only, never the hills, so they can go
    // over the still layers.
    paintSunRays (sun);
    paintClouds();

    const juce::Rectangle<float> plantArea (34.0f, 0.0f, (float) juce::roundToInt ((float) getWidth() - 118.0f), (float) getHeight());
    if (model.alive)
    {
        painter.setClip (plantArea);
        paintRoots();
        paintMeadow();
        painter.clearClip();
    }
    paintGrass (backdropLook.mood);
    if (model.alive)
    {
        painter.setClip (plantArea);
        paintPlants (garden::seedColour (controls.seed()));
        paintSparkles();
        painter.clearClip();
        paintPuddle();
        paintBee (g);
    }
    paintParticles();

    const float water = controls.waterPercent();
    const float gaugeLeft = (float) getWidth() - 66.0f;
    layPicture (gaugePicture, scale, juce::Rectangle<float>::leftTopRightBottom (gaugeLeft - 44.0f, 18.0f, gaugeLeft + 52.0f, model.groundLine() + 6.0f), water,
                [this, water] (juce::Graphics& p)
                { paintGauge (p, water); });
    const auto canPlace = juce::AffineTransform::rotation (model.tilt).translated (model.canPos);
    layPicture (canPicture, scale, juce::Rectangle<float> (-42.0f, -50.0f, 112.0f, 88.0f).transformedBy (canPlace).getSmallestIntegerContainer().toFloat(),
                std::make_pair (model.tilt, model.canPos), [this] (juce::Graphics& p)
                { drawCan (p); });
    if (model.alive)
    {
        const auto message = model.statusMessage();
        layPicture (statusPicture, scale, { 186.0f, 12.0f, statusWidth (message) + 54.0f, 36.0f }, std::make_pair (message, model.state()),
                    [this] (juce::Graphics& p)
                    { paintStatus (p); });
    }
    else
    {
        // the board and its post
        const juce::Rectangle<float> sign ((float) getWidth() / 2.0f - 204.0f, model.groundLine() - 144.0f, 408.0f, 158.0f);
        layPicture (signPicture, scale, sign, 0, [this] (juce::Graphics& p)
                    { paintWaitingSign (p); });
    }
    paintHints (g, water);
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// One frame of the garden: the still layers kept in an image, the moving parts drawn over a
// copy of it, back to front.
#include "GardenScene.h"
#include "GardenPalette.h"
#include "GardenSky.h"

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

GardenScene::GardenScene (const GardenModel& gardenModel, const GardenParameters& gardenControls)
    : model (gardenModel)
    , controls (gardenControls)
{
}

void GardenScene::setSize (int newWidth, int newHeight)
{
    gardenWidth = newWidth;
    gardenHeight = newHeight;
    placeGrass();
}

const juce::Image& GardenScene::draw (float scale, const juce::RectangleList<int>* areas)
{
    const float sun = controls.sunAmount();
    const auto look = currentBackdropLook (scale, sun);
    if (! (look == backdropLook))
    {
        drawBackdrop (look);
        areas = nullptr;
    }

    // The frame is kept from one draw to the next: while only the sky moves, only the areas
    // it moved in are drawn again.
    if (areas == nullptr || ! frame.isValid() || frame.getBounds() != backdrop.getBounds())
    {
        frame = imageOfSize (frame, backdrop.getWidth(), backdrop.getHeight());
        drawFrame (getLocalBounds(), scale, sun);
    }
    else
    {
        for (const auto& area : *areas)
            drawFrame (area, scale, sun);
    }
    return frame;
}

void GardenScene::drawFrame (juce::Rectangle<int> area, float scale, float sun)
{
    const auto pixels = (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (backdrop.getBounds());
    if (pixels.isEmpty())
        return;
    copyPixels (backdrop, frame, pixels);
    // Clipped to the whole pixels the backdrop was copied into: a clip on the area's own
    // edges would cover the pixels they cross only in part, and what JUCE draws there would
    // blend over what the previous frame left.
    juce::Graphics scene (frame);
    scene.reduceClipRegion (pixels);
    scene.addTransform (juce::AffineTransform::scale (scale));
    painter.begin (frame, scale);
    painter.limitTo (pixels);
    paintScene (scene, scale, sun);
    painter.end();
}

GardenScene::BackdropLook GardenScene::currentBackdropLook (float scale, float sun) const
{
    return { juce::roundToInt (std::ceil ((float) getWidth() * scale - 0.01f)), juce::roundToInt (std::ceil ((float) getHeight() * scale - 0.01f)),
             scale, sun, std::round (model.tooLoud * 64.0f) / 64.0f };
}

void GardenScene::drawBackdrop (const BackdropLook& look)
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

juce::Rectangle<float> GardenScene::plantArea() const
{
    return { 34.0f, 0.0f, (float) juce::roundToInt ((float) getWidth() - 118.0f), (float) getHeight() };
}

juce::Rectangle<float> GardenScene::gaugeArea() const
{
    const float gaugeLeft = (float) getWidth() - 66.0f;
    return juce::Rectangle<float>::leftTopRightBottom (gaugeLeft - 44.0f, 18.0f, gaugeLeft + 52.0f, model.groundLine() + 6.0f);
}

juce::Rectangle<float> GardenScene::canArea() const
{
    const auto canPlace = juce::AffineTransform::rotation (model.tilt).translated (model.canPos);
    return juce::Rectangle<float> (-42.0f, -50.0f, 112.0f, 88.0f).transformedBy (canPlace).getSmallestIntegerContainer().toFloat();
}

juce::Rectangle<float> GardenScene::statusArea (const juce::String& message)
{
    return { 186.0f, 12.0f, statusWidth (message) + 54.0f, 36.0f };
}

GardenScene::Parts GardenScene::movingParts()
{
    // a pixel more on each side for the areas' fractions at 125 % and the like
    const auto pixelsOf = [] (juce::Rectangle<float> area)
    { return area.isEmpty() ? juce::Rectangle<int>() : area.expanded (1.0f).getSmallestIntegerContainer(); };

    Parts parts;
    parts.water = controls.waterPercent();
    parts.gauge = pixelsOf (gaugeArea());
    parts.canLook = { model.tilt, model.canPos };
    parts.can = pixelsOf (canArea());
    parts.particles = pixelsOf (particlesArea());
    if (model.alive)
    {
        const auto heights = rowHeights();
        const auto band = plantArea();
        parts.row = pixelsOf ({ band.getX(), heights.getStart(), band.getWidth(), heights.getLength() });
        parts.bee = pixelsOf (beeArea());
        parts.puddle = pixelsOf (puddleArea());
        parts.statusLook = { statusMessage(), model.state() };
        parts.status = pixelsOf (statusArea (parts.statusLook.first));
    }
    juce::Rectangle<float> hintBoxes;
    for (const auto& hint : hints (parts.water))
    {
        if (hint.bit == 0)
            continue;
        parts.hintsShown |= hint.bit;
        hintBoxes = hintBoxes.isEmpty() ? hint.box : hintBoxes.getUnion (hint.box);
    }
    parts.hints = pixelsOf (hintBoxes);
    return parts;
}

const juce::String& GardenScene::statusMessage()
{
    const StatusFacts facts { model.gardenLufs, model.state(), controls.seed(), controls.isMatched() };
    if (! (facts == statusFacts))
    {
        statusFacts = facts;
        status = model.statusMessage();
    }
    return status;
}

template <typename Key, typename Draw>
void GardenScene::layPicture (CachedPicture<Key>& picture, float scale, juce::Rectangle<float> area, const Key& key, Draw&& draw)
{
    const auto& image = picture.update (scale, area, key, std::forward<Draw> (draw));
    painter.layPicture (image, picture.pixelOrigin(), picture.coveredColumns());
}

void GardenScene::paintScene (juce::Graphics& g, float scale, float sun)
{
    // The sun's rays and the clouds pass over the sky only, never the hills, so they can go
    // over the still layers.
    paintSunRays (sun);
    paintClouds();

    const auto plants = plantArea();
    if (model.alive)
    {
        painter.setClip (plants);
        paintRoots();
        paintMeadow();
        painter.clearClip();
    }
    paintGrass (backdropLook.mood);
    if (model.alive)
    {
        painter.setClip (plants);
        paintPlants (garden::seedColour (controls.seed()));
        paintSparkles();
        painter.clearClip();
        paintPuddle();
        paintBee (g);
    }
    paintParticles();

    const float water = controls.waterPercent();
    layPicture (gaugePicture, scale, gaugeArea(), water, [this, water] (juce::Graphics& p)
                { paintGauge (p, water); });
    layPicture (canPicture, scale, canArea(), std::make_pair (model.tilt, model.canPos), [this] (juce::Graphics& p)
                { drawCan (p); });
    if (model.alive)
    {
        const auto& message = statusMessage();
        layPicture (statusPicture, scale, statusArea (message), std::make_pair (message, model.state()), [this] (juce::Graphics& p)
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

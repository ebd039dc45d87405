// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace plenth
{

/** A part of the window's picture (the can, the gauge, the deck's plate) kept in an image at
    the screen's pixel size while what shapes it stays the same, and laid down in one copy.
    Key is whatever decides how it looks; the image is drawn again when it changes, when the
    scale changes or when the part moves by a fraction of a pixel. An opaque picture covers
    its whole area and is copied rather than blended. */
template <typename Key>
class CachedPicture
{
public:
    explicit CachedPicture (bool isOpaque = false)
        : opaque (isOpaque)
    {
    }

    /** Lays the picture of area (garden coordinates) over g, whose transform is a plain scale,
        drawing it first with draw (juce::Graphics&) in garden coordinates if key, scale or
        area changed. */
    template <typename Draw>
    void paint (juce::Graphics& g, float scale, juce::Rectangle<float> area, const Key& key, Draw&& draw)
    {
        const auto& picture = update (scale, area, key, std::forward<Draw> (draw));
        const juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // a copy: never between pixels
        g.drawImageTransformed (picture, juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / scale));
    }

    /** The picture of area at scale, drawn again first as paint() draws it; its top left
        pixel lies at origin() on the screen's pixel grid. */
    template <typename Draw>
    const juce::Image& update (float scale, juce::Rectangle<float> area, const Key& key, Draw&& draw)
    {
        // the picture starts on a whole pixel of the screen and carries the fraction inside
        const auto pixels = area * scale;
        origin = { (int) std::floor (pixels.getX()), (int) std::floor (pixels.getY()) };
        if (! (image.isValid() && key == drawnKey && scale == drawnScale && area == drawnArea))
        {
            const int w = (int) std::ceil (pixels.getRight()) - origin.x, h = (int) std::ceil (pixels.getBottom()) - origin.y;
            image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, std::max (w, 1), std::max (h, 1), true, juce::SoftwareImageType());
            juce::Graphics picture (image);
            picture.addTransform (juce::AffineTransform::scale (scale).translated ((float) -origin.x, (float) -origin.y));
            draw (picture);
            findCoveredColumns();
            drawnKey = key;
            drawnScale = scale;
            drawnArea = area;
        }
        return image;
    }

    juce::Point<int> pixelOrigin() const { return origin; }

    /** For each row of a picture that is not opaque, the columns from its first pixel that is
        not clear to just past its last (empty where the row is all clear): much of a can's or
        a gauge's box is clear, and laying it need not look at those pixels. */
    const std::vector<juce::Range<int>>& coveredColumns() const { return covered; }

private:
    void findCoveredColumns()
    {
        covered.clear();
        if (opaque)
            return;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        covered.reserve ((size_t) image.getHeight());
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            int first = 0, last = image.getWidth();
            while (first < last && row[first].getAlpha() == 0)
                ++first;
            while (last > first && row[last - 1].getAlpha() == 0)
                --last;
            covered.push_back ({ first, last });
        }
    }

    bool opaque;
    juce::Image image;
    juce::Point<int> origin;
    Key drawnKey {};
    float drawnScale = 0.0f;
    juce::Rectangle<float> drawnArea;
    std::vector<juce::Range<int>> covered;
};

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace plenth::test
{

/** Writes image as NAME.png into the build's picture folder, for people to look at. */
inline void savePicture (const juce::Image& image, const juce::String& name)
{
    const juce::File pictureDir { PLENTH_PICTURE_DIR };
    pictureDir.createDirectory();
    const auto file = pictureDir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The largest difference of the red, green and blue channels. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

inline ::testing::AssertionResult looksLike (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = image.getPixelAt (x, y);
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected about " << expected.toDisplayString (true);
}

/** Whether two pictures of one size are the same, pixel for pixel; if not, how many pixels
    differ and where. */
inline ::testing::AssertionResult samePixels (const juce::Image& image, const juce::Image& expected)
{
    int differ = 0;
    juce::Rectangle<int> where;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (image.getPixelAt (x, y) != expected.getPixelAt (x, y))
            {
                ++differ;
                where = where.getUnion ({ x, y, 1, 1 });
            }
    if (differ == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ, within " << where.toString();
}

/** The component painted offscreen at its own size, children included. */
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

} // namespace plenth::test

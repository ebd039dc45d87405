// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// Compares two folders of PNG pictures (the tests' pictures before and after a change to the
// drawing): for each picture present in both, the share of pixels whose red, green or blue
// differs by more than a tolerance, and the box around them. Writes NAME-diff.png into the
// output folder: the new picture greyed, with the differing pixels in red.
//
//   plenth_picture_diff BEFORE_DIR AFTER_DIR OUT_DIR [TOLERANCE=8]
#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

juce::Image load (const juce::File& f)
{
    return juce::ImageFileFormat::loadFrom (f).convertedToFormat (juce::Image::RGB);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: plenth_picture_diff BEFORE_DIR AFTER_DIR OUT_DIR [TOLERANCE=8]\n");
        return 2;
    }
    const juce::File before (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File after (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    const int tolerance = argc > 4 ? std::atoi (argv[4]) : 8;
    out.createDirectory();

    std::printf ("%-28s %10s %9s  %s\n", "picture", "pixels", "differ", "where (x y w h)");
    auto files = before.findChildFiles (juce::File::findFiles, false, "*.png");
    files.sort();
    for (const auto& b : files)
    {
        const auto a = after.getChildFile (b.getFileName());
        if (! a.existsAsFile())
            continue;
        const auto old = load (b), now = load (a);
        if (old.getBounds() != now.getBounds())
        {
            std::printf ("%-28s size differs\n", b.getFileNameWithoutExtension().toRawUTF8());
            continue;
        }
        juce::Image marked (now.createCopy());
        juce::Rectangle<int> where;
        long differing = 0;
        for (int y = 0; y < now.getHeight(); ++y)
        {
            for (int x = 0; x < now.getWidth(); ++x)
            {
                const auto n = now.getPixelAt (x, y);
                const bool differs = channelDistance (old.getPixelAt (x, y), n) > tolerance;
                marked.setPixelAt (x, y, differs ? juce::Colours::red : n.withBrightness (n.getBrightness() * 0.5f + 0.5f).withSaturation (0.0f));
                if (differs)
                {
                    ++differing;
                    where = where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                }
            }
        }
        const long total = (long) now.getWidth() * now.getHeight();
        std::printf ("%-28s %10ld %8.3f%%  %d %d %d %d\n", b.getFileNameWithoutExtension().toRawUTF8(), total, 100.0 * (double) differing / (double) total,
                     where.getX(), where.getY(), where.getWidth(), where.getHeight());
        juce::FileOutputStream stream (out.getChildFile (b.getFileNameWithoutExtension() + "-diff.png"));
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (marked, stream);
    }
    return 0;
}

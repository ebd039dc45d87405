// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Fonts.h"

#include "PLAssets.h"

namespace plenth::theme
{
namespace
{
    // The five embedded faces, parsed once per process on first use.
    enum Face
    {
        interRegular,
        interMedium,
        interSemiBold,
        groteskMedium,
        groteskBold,
        // Stays last: its value, 5, sizes the faces array, so a face added above it gets a slot by
        // itself.
        numFaces
    };

    struct Typefaces
    {
        // Fills one slot per Face; a face without a line here would keep a null pointer.
        Typefaces()
        {
            const auto load = [] (const char* data, int size)
            { return juce::Typeface::createSystemTypefaceFor (data, (size_t) size); };
            faces[interRegular] = load (PLAssets::InterRegular_ttf, PLAssets::InterRegular_ttfSize);
            faces[interMedium] = load (PLAssets::InterMedium_ttf, PLAssets::InterMedium_ttfSize);
            faces[interSemiBold] = load (PLAssets::InterSemiBold_ttf, PLAssets::InterSemiBold_ttfSize);
            faces[groteskMedium] = load (PLAssets::SpaceGroteskMedium_ttf, PLAssets::SpaceGroteskMedium_ttfSize);
            faces[groteskBold] = load (PLAssets::SpaceGroteskBold_ttf, PLAssets::SpaceGroteskBold_ttfSize);
        }

        juce::Typeface::Ptr faces[numFaces];
    };

    // The local static is built by the first call rather than at program start, and later calls
    // return the same set.
    const Typefaces& faces()
    {
        static const Typefaces set;
        return set;
    }

    // The Font shares the typeface through a reference-counted pointer, so making one parses
    // nothing; withHeight returns a copy at the wanted height.
    juce::Font make (Face face, float height)
    {
        return juce::Font (faces().faces[face]).withHeight (height);
    }
} // namespace

//==============================================================================
juce::Font body (float height, bool medium) { return make (medium ? interMedium : interRegular, height); }
juce::Font uiBold (float height) { return make (interSemiBold, height); }
juce::Font display (float height, bool bold) { return make (bold ? groteskBold : groteskMedium, height); }
// The kerning factor is a share of the font height: at height 10, 0.1 adds 1 pixel after each
// letter.
juce::Font caption (float height) { return make (interSemiBold, height).withExtraKerningFactor (0.1f); }
juce::Font lcdFont (float height) { return make (groteskMedium, height).withExtraKerningFactor (0.04f); }

} // namespace plenth::theme

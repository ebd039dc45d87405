// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plenth::theme
{

/** JUCE's software renderer for a window on the screen, with one path of its own: an opaque
    (RGB) picture laid on the window's ARGB pixels at whole pixels. JUCE blends such a picture
    pixel by pixel, which costs as much as drawing the garden's moving row; here each row is
    copied in one loop, to the same bytes. Anything else is JUCE's own drawing. */
class ScreenContext final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawImage (const juce::Image&, const juce::AffineTransform&) override;

    /** Lays picture where transform puts it, as drawImage does, if that is a plain copy of
        opaque pixels; false (nothing drawn) leaves it to JUCE. */
    bool copiedOpaque (const juce::Image& picture, const juce::AffineTransform& transform);
};

/** The window's renderer: what a look-and-feel's createGraphicsContext returns. */
std::unique_ptr<juce::LowLevelGraphicsContext> screenContext (const juce::Image&, juce::Point<int> origin, const juce::RectangleList<int>& clip);

/** JUCE's own look, with the window's renderer, as the default look of the components a host's
    window wraps the editor in: the window's renderer is the one of its outermost component.
    One is kept while any editor is open, and it steps down as the default when the last one
    closes. */
class ScreenLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    ScreenLookAndFeel();
    ~ScreenLookAndFeel() override;

    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image&, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& clip) override;
};

} // namespace plenth::theme

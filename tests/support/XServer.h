// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plenth::test
{

/** Xvfb runs no window manager, so a window's hints name atoms that no one registered; the
    errors that earns are harmless, where Xlib's default handler would end the process. Call
    before a window goes on the screen. */
inline void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      { return 0; });
}

/** What the X server shows in the rectangle, as an image. */
inline juce::Image readScreen (juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return image;
    XImage* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                              (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (shot != nullptr)
    {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (shot, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & shot->red_mask) >> 16), (juce::uint8) ((pixel & shot->green_mask) >> 8), (juce::uint8) (pixel & shot->blue_mask)));
            }
        XDestroyImage (shot);
    }
    XCloseDisplay (display);
    return image;
}

} // namespace plenth::test

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <clap/clap.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace plenth::clap
{
class Plugin;

/** The plug-in's window in the host's: the editor embedded as a child of the host's X11 window
    or HWND, at the sizes its size button offers, the host told when the user picks another. */
class Window final : private juce::ComponentListener
{
public:
    explicit Window (Plugin& plugin);
    ~Window() override;

    bool attach (const clap_window_t& parent);
    void size (uint32_t* width, uint32_t* height) const;
    /** The offered size nearest to width by height. */
    static void nearestSize (uint32_t* width, uint32_t* height);
    bool resize (uint32_t width, uint32_t height);
    void show (bool visible);

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    Plugin& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool isResizingForTheHost = false;
};

} // namespace plenth::clap

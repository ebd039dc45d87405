// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "ClapMessageLoop.h"
#include "ClapPlugin.h"
#include "ClapWindow.h"
#include "Editor/Editor.h"
#include "Editor/EditorLayout.h"
#include "Processor/WindowSize.h"

#include <clap/ext/gui.h>
#include <clap/ext/log.h>

#include <cmath>

namespace plenth::clap
{
namespace
{
    uint32_t widthAt (int percent) { return (uint32_t) juce::roundToInt (layout::windowWidth * percent / 100.0); }
    uint32_t heightAt (int percent) { return (uint32_t) juce::roundToInt (layout::windowHeight * percent / 100.0); }

    /** The size choice whose window is nearest to width by height. */
    int nearestPercent (uint32_t width, uint32_t height)
    {
        int best = windowSize::standard;
        double bestDistance = 1e300;
        for (const int percent : windowSize::choices)
        {
            const double distance = std::hypot ((double) widthAt (percent) - width, (double) heightAt (percent) - height);
            if (distance < bestDistance)
            {
                best = percent;
                bestDistance = distance;
            }
        }
        return best;
    }
} // namespace

bool Plugin::createWindow()
{
    if (editorWindow != nullptr)
        return true;
    if (! messageLoop->servesTheWindow())
    {
        if (const auto* log = hostExtension<clap_host_log_t> (CLAP_EXT_LOG))
            log->log (host, CLAP_LOG_WARNING, "KOV Plenth: no window, as this host runs no file descriptors of plug-ins in its loop (posix-fd-support)");
        return false;
    }
    editorWindow = std::make_unique<Window> (*this);
    return true;
}

void Plugin::destroyWindow() { editorWindow.reset(); }

Window::Window (Plugin& p)
    : plugin (p)
    , editor (plugin.processor().createEditorIfNeeded())
{
    editor->addComponentListener (this);
}

Window::~Window()
{
    editor->removeComponentListener (this);
    editor->removeFromDesktop();
    plugin.processor().editorBeingDeleted (editor.get());
}

bool Window::attach (const clap_window_t& parent)
{
#if JUCE_WINDOWS
    void* native = parent.win32;
#else
    void* native = (void*) (juce::pointer_sized_uint) parent.x11;
#endif
    editor->setOpaque (true);
    editor->addToDesktop (0, native);
    editor->setVisible (true);
    return editor->isOnDesktop();
}

void Window::size (uint32_t* width, uint32_t* height) const
{
    *width = (uint32_t) editor->getWidth();
    *height = (uint32_t) editor->getHeight();
}

void Window::nearestSize (uint32_t* width, uint32_t* height)
{
    const int percent = nearestPercent (*width, *height);
    *width = widthAt (percent);
    *height = heightAt (percent);
}

bool Window::resize (uint32_t width, uint32_t height)
{
    auto* ours = dynamic_cast<Editor*> (editor.get());
    if (ours == nullptr)
        return false;
    const juce::ScopedValueSetter<bool> forTheHost (isResizingForTheHost, true);
    ours->setWindowSize (nearestPercent (width, height));
    return true;
}

void Window::show (bool visible) { editor->setVisible (visible); }

void Window::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // the user picked another size in the window: the host is asked for it
    if (! wasResized || isResizingForTheHost)
        return;
    if (const auto* gui = plugin.hostExtension<clap_host_gui_t> (CLAP_EXT_GUI))
        gui->request_resize (plugin.host, (uint32_t) editor->getWidth(), (uint32_t) editor->getHeight());
}

} // namespace plenth::clap

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <X11/Xlib.h>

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

} // namespace plenth::test

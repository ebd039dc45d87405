// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plenth::theme
{

//==============================================================================
// Font roles; every font of the program comes from these. Heights are pixel heights.
// Message thread.

/** Inter Medium when medium, else Inter Regular. */
juce::Font body (float height, bool medium);
/** Inter SemiBold. */
juce::Font uiBold (float height);
/** Space Grotesk Bold when bold, else Space Grotesk Medium. */
juce::Font display (float height, bool bold);
/** Inter SemiBold with extra kerning 0.1; callers upper-case the text. */
juce::Font caption (float height);
/** Space Grotesk Medium with extra kerning 0.04. */
juce::Font lcdFont (float height);

} // namespace plenth::theme

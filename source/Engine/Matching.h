// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace plenth
{

/** Match: while the user compares, Before and After are each heard at a level of Match's
    choosing: the louder of them turned down to the other's loudness, so the ear judges the
    master and not its loudness, or each at the level a streaming service plays it. It is the
    last step before the host: the meters, the display and the learning never see it, and the
    plug-in turns it off for offline renders. */
class Matching
{
public:
    /** The level each side is heard at, in dB: 0 is as it is. */
    struct Aim
    {
        double beforeDb = 0.0, afterDb = 0.0;
    };

    /** Sizes the crossfade kept for chunks of up to maxChunk samples. Allocates. */
    void prepare (double sampleRate, int maxChunk);

    /** Where the chunk's crossfade (0 Before, 1 After, for each sample) is to be kept when it is
        needed: while Match is asked for or still gliding back; null otherwise. */
    float* crossfadeFor (bool asked, bool bypassed) noexcept;

    /** At the start of a step of stepLength samples: each side's level glides towards its aim
        (0 dB while there is nothing to match), but starts where it belongs at a stream's start. */
    void beginStep (Aim aim, bool isStreamStart, int stepLength) noexcept;
    /** The levels of n samples of the output, from positionInStep: each side's gain ramps
        across the step and the kept crossfade picks between them sample by sample. A side
        turned up never takes a sample over ceiling. */
    void process (float* ch0, float* ch1, bool stereo, int n, int positionInStep, float ceiling) noexcept;

    /** Each side's level now, in dB. */
    Aim levelsDb() const noexcept { return levels; }
    /** How far After is turned down against Before, in dB (negative: Before against After). */
    double offsetDb() const noexcept { return levels.beforeDb - levels.afterDb; }

private:
    double sampleRate = 48000.0;
    Aim levels;
    float afterGain = 1.0f, beforeGain = 1.0f; // as of the end of the step
    float afterFrom = 1.0f, beforeFrom = 1.0f; // as of its start
    float afterStep = 0.0f, beforeStep = 0.0f; // each sample's ramp
    bool isKeeping = false;                    // the chunk's crossfade is kept
    std::vector<float> crossfade;
};

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace plenth
{

/** Match: while the user compares, the louder of Before and After is turned down to the other's
    loudness, so the ear judges the master and not its loudness. It is the last step before the
    host: the meters, the display and the learning never see it, and the plug-in turns it off
    for offline renders. */
class Matching
{
public:
    /** Sizes the crossfade kept for chunks of up to maxChunk samples. Allocates. */
    void prepare (double sampleRate, int maxChunk);

    /** Where the chunk's crossfade (0 Before, 1 After, for each sample) is to be kept when it is
        needed: while Match is asked for or still gliding back; null otherwise. */
    float* crossfadeFor (bool asked, bool bypassed) noexcept;

    /** At the start of a step of stepLength samples: the turn-down glides towards aimDb (how far
        After is over Before, 0 while there is nothing to match), but starts where it belongs at
        a stream's start. */
    void beginStep (double aimDb, bool isStreamStart, int stepLength) noexcept;
    /** Turns the louder side of n samples of the output, from positionInStep, down: each side's
        gain ramps across the step and the kept crossfade picks between them sample by sample. */
    void process (float* ch0, float* ch1, bool stereo, int n, int positionInStep) noexcept;

    /** How far the louder side is turned down, in dB: After if positive, Before if negative. */
    double offsetDb() const noexcept { return offset; }

private:
    double sampleRate = 48000.0;
    double offset = 0.0;
    float afterGain = 1.0f, beforeGain = 1.0f; // as of the end of the step
    float afterFrom = 1.0f, beforeFrom = 1.0f; // as of its start
    float afterStep = 0.0f, beforeStep = 0.0f; // each sample's ramp
    bool isKeeping = false;                    // the chunk's crossfade is kept
    std::vector<float> crossfade;
};

} // namespace plenth

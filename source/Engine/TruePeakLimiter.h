// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DelayLine.h"
#include "TruePeak.h"
#include "Voicing.h"

#include <cstdint>
#include <vector>

namespace plenth
{

//==============================================================================
/** True-peak lookahead limiter with a ceiling of 0.89 (another may be set). Each sample's gain is the smallest
    any inter-sample segment in the lookahead window needs, released over 80 ms and smoothed
    by a moving average as long as the lookahead, so the gain has arrived when the loud
    sample leaves the delay line. Output is delayed by limiterLatency (lookahead) samples. */
class TruePeakLimiter
{
public:
    /** The product's ceiling, which the plug-in always has. */
    static constexpr float ceiling = voicing::limiterCeiling;
    /** The detector aims this much under the ceiling: four points per sample find a peak
        that lies between them slightly low. */
    static constexpr float detectorCeiling = voicing::limiterCeiling * voicing::limiterDetectorMargin;

    /** Holds the output at or below linear (0 < linear <= 1) instead of ceiling, until set
        again; prepare and reset keep it. */
    void setCeiling (float linear) noexcept
    {
        outputCeiling = linear;
        detectorTarget = linear * voicing::limiterDetectorMargin;
    }
    float getCeiling() const noexcept { return outputCeiling; }

    /** lookaheadLength is at least 8 (limiterLookaheadSamples gives the product's). Allocates. */
    void prepare (double sampleRate, int lookaheadLength);
    /** Clears the history. startCount lets a test begin the sample counter anywhere. */
    void reset (std::int64_t startCount = 0) noexcept;
    /** One stereo sample in, the delayed, limited stereo sample out. */
    void process (float y0, float y1, float& wet0, float& wet1) noexcept;
    /** Limits numSamples of both channels in place; the same as one sample at a time. */
    void process (float* ch0, float* ch1, int numSamples) noexcept;

    int getLatencySamples() const noexcept { return limiterLatency (lookahead); }
    float currentGain() const noexcept { return limiterGain; }

private:
    void processRun (float* ch0, float* ch1, int n) noexcept;

    // configuration and coefficients
    int lookahead = 72;
    int delayLength = 80;
    float limiterRelease = 0.0f;
    float outputCeiling = ceiling, detectorTarget = detectorCeiling;

    // running state
    float limiterGain = 1.0f;
    std::int64_t sampleCount = 0;
    TruePeakWindow window;
    std::vector<float> delay0, delay1;
    int delayIndex = 0;
    std::vector<float> queueNeed;        // minimum queue: needs strictly increasing head to tail
    std::vector<std::int64_t> queueTime; // segment start of each queued need
    int queueHead = 0, queueTail = 0;
    std::vector<float> box; // the last `lookahead` gains, for the moving average
    int boxIndex = 0;
    double boxSum = 0.0;
};

} // namespace plenth

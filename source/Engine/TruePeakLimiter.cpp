// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "TruePeakLimiter.h"
#include "DelayLine.h"
#include "Voicing.h"

#include <cmath>

namespace plenth
{
//==============================================================================
void TruePeakLimiter::prepare (double sampleRate, int lookaheadLength)
{
    lookahead = lookaheadLength;
    delayLength = delayLineLength (limiterLatency (lookahead));
    limiterRelease = (float) (1.0 - std::exp (-1.0 / (voicing::limiterReleaseSeconds * sampleRate)));
    delay0.assign ((size_t) delayLength, 0.0f);
    delay1.assign ((size_t) delayLength, 0.0f);
    queueNeed.assign ((size_t) lookahead + 2, 1.0f);
    queueTime.assign ((size_t) lookahead + 2, 0);
    box.assign ((size_t) lookahead, 1.0f);
    reset();
}

void TruePeakLimiter::reset (std::int64_t startCount) noexcept
{
    window.reset();
    std::fill (delay0.begin(), delay0.end(), 0.0f);
    std::fill (delay1.begin(), delay1.end(), 0.0f);
    std::fill (box.begin(), box.end(), 1.0f);
    boxSum = lookahead;
    boxIndex = delayIndex = 0;
    queueHead = queueTail = 0;
    limiterGain = 1.0f;
    sampleCount = startCount;
}

void TruePeakLimiter::process (float* ch0, float* ch1, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += window.maxRun)
        processRun (ch0 + start, ch1 + start, std::min (window.maxRun, numSamples - start));
}

void TruePeakLimiter::process (float y0, float y1, float& wet0, float& wet1) noexcept
{
    wet0 = y0;
    wet1 = y1;
    processRun (&wet0, &wet1, 1);
}

void TruePeakLimiter::processRun (float* ch0, float* ch1, int n) noexcept
{
    window.take (ch0, ch1, n); // the samples are read before their places take the output
    // only peaks over the detector's ceiling matter
    const bool mayExceed = window.mayExceed (detectorTarget);
    if (mayExceed)
        window.interpolate();
    float gain = limiterGain;

    for (int i = 0; i < n; ++i)
    {
        // Legend: c = this sample's count since reset; the segment starting at sample
        // c - tpSegmentLag is judged now, and the sample leaving the delay line is c - latency.
        const std::int64_t c = sampleCount++;
        delay0[(size_t) delayIndex] = ch0[i];
        delay1[(size_t) delayIndex] = ch1[i];

        // The window starts out as silence, which is what came before the stream, so the
        // first segments are judged and the gain moves exactly as it would after silence in
        // the middle of a stream; until latency samples have entered, the delay line gives
        // silence whatever the gain.
        const float peak = mayExceed ? window.peak (i) : 0.0f;
        const float need = peak > detectorTarget ? detectorTarget / peak : 1.0f;
        const std::int64_t segment = c - tpSegmentLag;
        const int queueSize = lookahead + 2;

        // The queue holds, in time order, only needs that are deeper than all later ones,
        // so its head is the deepest need of the window.
        while (queueTail != queueHead)
        {
            const int back = ringPrevious (queueTail, queueSize);
            if (queueNeed[(size_t) back] < need)
                break;
            queueTail = back;
        }
        queueNeed[(size_t) queueTail] = need;
        queueTime[(size_t) queueTail] = segment;
        queueTail = ringAdd (queueTail, 1, queueSize);

        while (queueHead != queueTail && queueTime[(size_t) queueHead] <= segment - lookahead)
            queueHead = ringAdd (queueHead, 1, queueSize);

        // instant attack, 80 ms release
        const float deepest = queueNeed[(size_t) queueHead];
        gain = deepest < gain ? deepest : gain + (deepest - gain) * limiterRelease;

        boxSum += (double) (gain - box[(size_t) boxIndex]);
        box[(size_t) boxIndex] = gain;
        boxIndex = ringAdd (boxIndex, 1, lookahead);
        const float g = (float) (boxSum / lookahead);

        const int out = ringAdd (delayIndex, delayReadOffset, delayLength); // written latency samples ago
        const float wet0 = std::clamp (delay0[(size_t) out] * g, -outputCeiling, outputCeiling);
        const float wet1 = std::clamp (delay1[(size_t) out] * g, -outputCeiling, outputCeiling);

        ch0[i] = wet0;
        ch1[i] = wet1;
        delayIndex = ringAdd (delayIndex, 1, delayLength);
    }

    limiterGain = gain;
}

} // namespace plenth

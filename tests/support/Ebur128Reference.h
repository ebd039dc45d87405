// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Engine/Params.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace plenth::test
{

/** libebur128 fed the same samples: an independent reference meter. */
struct Ebur128Reference
{
    /** With truePeak, it oversamples to read true peaks too, which costs more than the rest. */
    Ebur128Reference (int channels, double sampleRate, bool truePeak = false)
        : state (ebur128_init ((unsigned) channels, (unsigned long) sampleRate,
                               EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_M | EBUR128_MODE_LRA | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0)),
                 &destroy)
        , numChannels (channels)
    {
    }

    /** Adds samples start .. start+n-1 of every channel of b. */
    void add (const juce::AudioBuffer<float>& b, int start, int n)
    {
        std::vector<float> interleaved ((size_t) (n * b.getNumChannels()));
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                interleaved[(size_t) (i * b.getNumChannels() + ch)] = b.getSample (ch, start + i);
        ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) n);
    }

    double integrated() { return read (ebur128_loudness_global); }
    double momentary() { return read (ebur128_loudness_momentary); }
    double shortTerm() { return read (ebur128_loudness_shortterm); }
    double loudnessRange() { return read (ebur128_loudness_range); }
    /** The highest true peak of any channel, dBTP; made with truePeak only. */
    double truePeakDb()
    {
        double highest = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            double peak = 0.0;
            ebur128_true_peak (state.get(), (unsigned) ch, &peak);
            highest = std::max (highest, peak);
        }
        return 20.0 * std::log10 (highest);
    }

private:
    static void destroy (ebur128_state* s) { ebur128_destroy (&s); }

    double read (int (*f) (ebur128_state*, double*))
    {
        double value = 0.0;
        f (state.get(), &value);
        return value;
    }

    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state;
    int numChannels;
};

/** The integrated loudness of the whole buffer by libebur128, LUFS. */
inline double referenceIntegrated (const juce::AudioBuffer<float>& b, double sampleRate)
{
    Ebur128Reference meter (b.getNumChannels(), sampleRate);
    meter.add (b, 0, b.getNumSamples());
    return meter.integrated();
}

/** The highest integrated loudness a meter on the bus reads while the master plays, once a
    second from 5 s on, by libebur128, LUFS (NoLoudness for a master under 5 s). */
inline double referenceHighestRunning (const juce::AudioBuffer<float>& master, double sampleRate)
{
    Ebur128Reference meter (master.getNumChannels(), sampleRate);
    double highest = NoLoudness;
    const int second = (int) sampleRate;
    for (int start = 0; start + second <= master.getNumSamples(); start += second)
    {
        meter.add (master, start, second);
        if (start + second >= 5 * second)
            highest = std::max (highest, meter.integrated());
    }
    return highest;
}

} // namespace plenth::test

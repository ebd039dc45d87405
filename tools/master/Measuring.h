// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Engine/LoudnessMeter.h"
#include "Engine/TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace plenth::master
{

/** What the report and the plot show of one version of a track. Loudness in LUFS, levels in
    dBTP or dBFS, each NoLoudness where there is none. */
struct Measurement
{
    static constexpr double shortTermHopSeconds = 0.1;

    double integrated = 0.0;
    double loudnessRange = 0.0; // LU, EBU Tech 3342
    double maxMomentary = 0.0;
    double maxShortTerm = 0.0;
    double truePeak = 0.0;
    std::vector<double> channelTruePeaks; // each channel's, in order
    double samplePeak = 0.0;
    std::vector<double> shortTerm; // every shortTermHopSeconds, NoLoudness for the first 3 s
};

/** The loudness range of short-term loudness values after EBU Tech 3342: of those above
    -70 LUFS and above their mean less 20 LU, the 95th percentile less the 10th (each the
    nearest value). NoLoudness when no value passes the gates. */
double loudnessRange (const std::vector<double>& shortTermLufs);

/** Measures a track as it streams past, a block at a time. */
class Measuring
{
public:
    Measuring (double sampleRate, int numChannels);
    void add (const juce::AudioBuffer<float>& block, int frames);
    Measurement result() const;
    /** The integrated loudness so far, for adding tracks up to an album. */
    const LoudnessMeter& loudness() const { return meter; }

private:
    LoudnessMeter meter;
    TruePeakMeter channelPeaks[2];
    float largestSample = 0.0f;
    int hop = 0, inHop = 0;
    Measurement m;
};

} // namespace plenth::master

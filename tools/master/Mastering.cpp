// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Mastering.h"

#include "Engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace plenth::master
{
namespace
{
    constexpr int blockSize = 512;

    double decibels (double linear) { return linear > 1.0e-10 ? 20.0 * std::log10 (linear) : NoLoudness; }

    /** One pass of the whole buffer through the engine, in the block size of a host. */
    void play (Engine& engine, juce::AudioBuffer<float>& audio, const Params& params, const char* stage, const Progress& progress)
    {
        const int total = audio.getNumSamples();
        const int reportEvery = std::max (blockSize, total / 100);
        for (int start = 0, sinceReport = 0; start < total; start += blockSize, sinceReport += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, std::min (blockSize, total - start));
            engine.process (block, params, true);
            if (sinceReport >= reportEvery)
            {
                progress (stage, (double) start / total);
                sinceReport = 0;
            }
        }
        progress (stage, 1.0);
    }
} // namespace

Measurement measure (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    Measurement m;
    LoudnessMeter meter;
    meter.prepare (sampleRate, audio.getNumChannels());
    const int hop = (int) std::lround (Measurement::shortTermHopSeconds * sampleRate);
    m.maxShortTerm = NoLoudness;
    for (int start = 0; start < audio.getNumSamples(); start += hop)
    {
        const int n = std::min (hop, audio.getNumSamples() - start);
        const float* channels[2] = { audio.getReadPointer (0, start), audio.getReadPointer (audio.getNumChannels() - 1, start) };
        meter.process (channels, audio.getNumChannels(), n);
        const double shortTerm = meter.shortTerm();
        m.shortTerm.push_back (shortTerm);
        m.maxShortTerm = std::max (m.maxShortTerm, shortTerm);
    }
    m.integrated = meter.integrated();
    m.truePeak = truePeakDb (audio, 0, -1);
    m.samplePeak = decibels (audio.getMagnitude (0, audio.getNumSamples()));
    return m;
}

Result masterTrack (const Audio& input, const Settings& settings, const Progress& progress)
{
    // Exactly what the plug-in does: prepared as Processor::prepareToPlay prepares it, the same
    // parameters every block, denormals flushed, learning while it plays.
    juce::ScopedNoDenormals noDenormals;
    const int channels = input.samples.getNumChannels();
    Engine engine;
    engine.prepare (input.sampleRate, blockSize, channels);
    const Params params { settings.water, settings.seed, settings.sun, true, false, settings.target };

    juce::AudioBuffer<float> listening;
    listening.makeCopyOf (input.samples);
    play (engine, listening, params, "learning", progress);

    // From the start again, restarted as a host restarts a plug-in: what was learned stays,
    // everything else starts afresh. The last latency samples of the track come out of the
    // silence played after it.
    engine.prepare (input.sampleRate, blockSize, channels);
    const int latency = engine.getLatencySamples();
    const int length = input.samples.getNumSamples();
    juce::AudioBuffer<float> playing (channels, length + latency);
    playing.clear();
    for (int ch = 0; ch < channels; ++ch)
        playing.copyFrom (ch, 0, input.samples, ch, 0, length);
    play (engine, playing, params, "mastering", progress);

    Result result;
    result.learnedGainDb = engine.makeUpGainDb();
    result.mastered.sampleRate = input.sampleRate;
    result.mastered.samples.setSize (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        result.mastered.samples.copyFrom (ch, 0, playing, ch, latency, length);
    return result;
}

} // namespace plenth::master

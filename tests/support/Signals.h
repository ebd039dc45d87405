// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <random>

namespace plenth::test
{

constexpr double twoPi = 6.283185307179586;

/** A buffer of the given length whose every channel holds f(channel, sample index). */
inline juce::AudioBuffer<float> makeBuffer (int channels, int samples, const std::function<float (int, int)>& f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, f (ch, i));
    return b;
}

inline juce::AudioBuffer<float> sine (int channels, double seconds, double sampleRate, double hz, double amplitude, double phase = 0.0)
{
    return makeBuffer (channels, (int) std::lround (seconds * sampleRate), [=] (int, int i)
                       { return (float) (amplitude * std::sin (twoPi * hz * i / sampleRate + phase)); });
}

/** A sine faded in and out over 10 ms, so that its start and end add no overshoot of their own. */
inline juce::AudioBuffer<float> fadedSine (int channels, double seconds, double sampleRate, double hz, double amplitude, double phase = 0.0)
{
    auto b = sine (channels, seconds, sampleRate, hz, amplitude, phase);
    const int fade = (int) std::lround (0.01 * sampleRate);
    for (int ch = 0; ch < channels; ++ch)
    {
        b.applyGainRamp (ch, 0, fade, 0.0f, 1.0f);
        b.applyGainRamp (ch, b.getNumSamples() - fade, fade, 1.0f, 0.0f);
    }
    return b;
}

/** Uniform white noise, different in each channel, repeatable from seed. */
inline juce::AudioBuffer<float> noise (int channels, double seconds, double sampleRate, double amplitude, unsigned seed = 1)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    return makeBuffer (channels, (int) std::lround (seconds * sampleRate), [&] (int, int)
                       { return (float) amplitude * uniform (random); });
}

/** a followed by b, channel by channel (b's channel count must match). */
inline juce::AudioBuffer<float> concatenate (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> out (a.getNumChannels(), a.getNumSamples() + b.getNumSamples());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        out.copyFrom (ch, 0, a, ch, 0, a.getNumSamples());
        out.copyFrom (ch, a.getNumSamples(), b, ch, 0, b.getNumSamples());
    }
    return out;
}

/** How two renders of equal size differ: in how many samples, where first, and by how much. */
struct Difference
{
    int samples = 0;
    int firstFrame = -1;
    float largest = 0.0f;
};

inline Difference differenceBetween (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    Difference d;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (const float step = std::abs (a.getSample (ch, i) - b.getSample (ch, i)); step > 0.0f)
            {
                ++d.samples;
                d.largest = std::max (d.largest, step);
                d.firstFrame = d.firstFrame < 0 ? i : std::min (d.firstFrame, i);
            }
    return d;
}

/** Calls f(block) for consecutive blocks of blockSize samples that refer into buffer. */
inline void forEachBlock (juce::AudioBuffer<float>& buffer, int blockSize, const std::function<void (juce::AudioBuffer<float>&)>& f)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        f (block);
    }
}

} // namespace plenth::test

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Engine/Engine.h"

#include <cmath>
#include <random>

namespace plenth
{

/** Scales audio to loudnessLufs as our own meter reads it. */
inline void scaleToLoudness (juce::AudioBuffer<float>& audio, double sampleRate, double loudnessLufs)
{
    const double measured = integratedLoudness (audio, sampleRate);
    audio.applyGain ((float) std::pow (10.0, (loudnessLufs - measured) / 20.0));
}

/** A repeatable stereo test "song" at 120 BPM: kick, snare, hats, a plucked bass and pad
    chords, with a quiet intro, a verse, a loud chorus, a breakdown and a last chorus, so it
    has real dynamics. Scaled to loudnessLufs as our own meter reads it. */
inline juce::AudioBuffer<float> syntheticSong (double sampleRate, double seconds, double loudnessLufs = -22.0)
{
    constexpr double twoPi = 6.283185307179586;
    const int length = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<float> song (2, length);
    song.clear();

    std::mt19937 random (2026);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    const double beat = 0.5;
    const double chordRoots[] = { 110.0, 87.31, 130.81, 98.0 }; // A, F, C, G
    const double chordThird[] = { 1.189, 1.260, 1.260, 1.260 }; // minor on A, major elsewhere

    // section levels: intro, verse, chorus, breakdown, last chorus (repeating every 60 s)
    const auto sectionGain = [] (double t)
    {
        const double s = std::fmod (t, 60.0);
        if (s < 8.0)
            return 0.25;
        if (s < 24.0)
            return 0.6;
        if (s < 40.0)
            return 1.0;
        if (s < 48.0)
            return 0.3;
        return 1.0;
    };
    const auto hasDrums = [] (double t)
    {
        const double s = std::fmod (t, 60.0);
        return s >= 8.0 && ! (s >= 40.0 && s < 48.0);
    };

    float hatState = 0.0f, hatSmooth = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = (int) (t / beat);
        const double inEighth = std::fmod (t, beat / 2.0);
        const int chord = (int) (t / 2.0) % 4;
        const double level = sectionGain (t);
        const float white = uniform (random);

        double left = 0.0, right = 0.0;

        if (hasDrums (t))
        {
            // kick: a falling sine
            const double kickPhase = twoPi * (45.0 * inBeat + 75.0 * 0.03 * (1.0 - std::exp (-inBeat / 0.03)));
            const double kick = 0.9 * std::sin (kickPhase) * std::exp (-inBeat / 0.25);
            // snare on beats two and four
            const double snare = beatIndex % 2 == 1 ? (0.5 * white + 0.3 * std::sin (twoPi * 200.0 * inBeat)) * std::exp (-inBeat / 0.12) : 0.0;
            // hats: differentiated noise, softened at the very top as cymbals and microphones
            // are (about 6 to 16 kHz at 48 kHz), short
            const float bright = white - hatState;
            hatState = white;
            hatSmooth += (bright - hatSmooth) * 0.6f;
            const double hat = 0.15 * hatSmooth * std::exp (-inEighth / 0.03);
            left += kick + snare + 0.7 * hat;
            right += kick + snare + 1.0 * hat;
        }

        // bass: plucked eighths on the root, an octave down
        const double root = chordRoots[chord] / 2.0;
        const double bass = 0.45 * (std::sin (twoPi * root * t) + 0.3 * std::sin (twoPi * 2.0 * root * t)) * std::exp (-inEighth / 0.18);
        left += bass * (level > 0.3 ? 1.0 : 0.0);
        right += bass * (level > 0.3 ? 1.0 : 0.0);

        // pad chord: root, third, fifth and octave, slightly spread
        const double r = chordRoots[chord] * 2.0;
        const double swell = 0.5 + 0.5 * std::sin (twoPi * 0.25 * t);
        const double pad = 0.12 * (0.7 + 0.3 * swell);
        left += pad * (std::sin (twoPi * r * t) + std::sin (twoPi * r * chordThird[chord] * t));
        right += pad * (std::sin (twoPi * r * 1.498 * t) + 0.7 * std::sin (twoPi * r * 2.0 * t));

        song.setSample (0, i, (float) (left * level));
        song.setSample (1, i, (float) (right * level));
    }

    scaleToLoudness (song, sampleRate, loudnessLufs);
    return song;
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SyntheticSong.h"

#include <cmath>
#include <random>

namespace plenth
{

/** A repeatable orchestral-like programme with a loudness range of about rangeLu: a long quiet
    intro of strings, a swell into a loud climax of brass and strings with timpani hits, a quiet
    middle, another swell and a last climax that dies away, so it has the dynamics of
    classical and film music. Scaled to loudnessLufs as our own meter reads it. */
inline juce::AudioBuffer<float> dynamicProgramme (double sampleRate, double rangeLu, double loudnessLufs = -22.0)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double seconds = 90.0;
    const int length = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<float> programme (2, length);

    std::mt19937 random (1770);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    // the dynamic shape: level in dB under the climaxes at each point in time, linear between
    const double quiet = -(rangeLu - 7.0); // the climaxes add brass and timpani
    const std::pair<double, double> shape[] = { { 0.0, quiet }, { 20.0, quiet }, { 34.0, 0.0 }, { 50.0, 0.0 }, { 54.0, 0.8 * quiet }, { 66.0, 0.8 * quiet }, { 76.0, 0.0 }, { 87.0, 0.0 }, { 90.0, quiet } };
    const auto levelDb = [&shape, quiet] (double t)
    {
        for (size_t k = 1; k < std::size (shape); ++k)
            if (t <= shape[k].first)
            {
                const auto& [t0, db0] = shape[k - 1];
                const auto& [t1, db1] = shape[k];
                return db0 + (db1 - db0) * (t - t0) / (t1 - t0);
            }
        return quiet;
    };
    const auto isClimax = [] (double t)
    { return (t >= 34.0 && t < 50.0) || (t >= 76.0 && t < 87.0); };

    const double chord[] = { 98.0, 146.83, 196.0, 246.94, 293.66 }; // G major, open voicing
    float noise = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double db = levelDb (t);
        const double level = std::pow (10.0, db / 20.0);
        const double loudness = (db - quiet) / -quiet; // 0 in the quiet, 1 in a climax

        // strings: each note a few harmonics with a slow vibrato, brighter as they get louder
        double left = 0.0, right = 0.0;
        for (size_t n = 0; n < std::size (chord); ++n)
        {
            const double f = chord[n] * (1.0 + 0.004 * std::sin (twoPi * (5.0 + 0.3 * (double) n) * t));
            const double phase = twoPi * f * t;
            const double tone = std::sin (phase) + (0.2 + 0.3 * loudness) * std::sin (2.0 * phase) + 0.25 * loudness * std::sin (3.0 * phase);
            (n % 2 == 0 ? left : right) += 0.12 * tone;
            (n % 2 == 0 ? right : left) += 0.06 * tone;
        }

        if (isClimax (t))
        {
            // brass: a bright chord swelling every two seconds
            const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.5 * t);
            const double brass = 0.1 * swell * (std::sin (twoPi * 196.0 * t) + 0.7 * std::sin (twoPi * 392.0 * t) + 0.5 * std::sin (twoPi * 588.0 * t) + 0.35 * std::sin (twoPi * 784.0 * t));
            left += brass;
            right += brass;

            // timpani: a hit every second, a falling low tone and a thump of noise
            const double inHit = std::fmod (t, 1.0);
            noise += (uniform (random) - noise) * 0.2f;
            const double timpani = std::exp (-inHit / 0.35) * (0.9 * std::sin (twoPi * (70.0 * inHit + 8.0 * (1.0 - std::exp (-inHit / 0.05)))) + 1.5 * noise * std::exp (-inHit / 0.02));
            left += timpani;
            right += timpani;
        }

        programme.setSample (0, i, (float) (left * level));
        programme.setSample (1, i, (float) (right * level));
    }

    scaleToLoudness (programme, sampleRate, loudnessLufs);
    return programme;
}

} // namespace plenth

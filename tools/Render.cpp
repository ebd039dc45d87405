// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// Offline renderer: runs the engine (or its limiter alone) over a generated test signal and
// writes the result as a 32-bit float WAV file, for independent meters such as ffmpeg's
// ebur128 filter.
//
//   plenth_render song <seed 0..2> <out.wav>   the synthetic song, mastered at Water 100 % as
//                                              plenth-master masters a file
//   plenth_render stress <out.wav>             noise bursts and sine chords 12 dB over the
//                                              ceiling, through the limiter alone
#include "Engine/Engine.h"
#include "master/AudioWriter.h"
#include "master/Mastering.h"
#include "support/SyntheticSong.h"

#include <cstdio>
#include <iostream>
#include <random>
#include <string>

using namespace plenth;

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> masteredSong (int seed, float water)
{
    // mastered as plenth-master masters a file: listened to once, then played again from a restart
    const master::Settings settings { seed, water, 0.0f };
    auto result = master::masterTrack ({ syntheticSong (rate, 60.0), rate }, settings, [] (const char*, double) {});
    std::cout << "make-up gain " << result.learnedGainDb << " dB\n";
    return std::move (result.mastered.samples);
}

// Dense and loud on purpose: full-scale noise bursts and sine chords, 12 dB over the ceiling,
// after 100 ms of silence.
juce::AudioBuffer<float> limitedStress()
{
    const int silence = (int) (0.1 * rate);
    const int length = silence + (int) (8.0 * rate);
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const float drive = std::pow (10.0f, 12.0f / 20.0f) * TruePeakLimiter::ceiling;
    for (int i = silence; i < length; ++i)
    {
        const double t = (i - silence) / rate;
        const bool isBurst = std::fmod (t, 0.5) < 0.2;
        const double chord = (std::sin (6.283185307179586 * 220.0 * t) + std::sin (6.283185307179586 * 277.18 * t)
                              + std::sin (6.283185307179586 * 329.63 * t) + std::sin (6.283185307179586 * 11025.0 * t + 0.785))
                             / 4.0;
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, drive * (float) (isBurst ? uniform (random) : chord * (ch == 0 ? 1.0 : -1.0)));
    }

    TruePeakLimiter limiter;
    limiter.prepare (rate, limiterLookaheadSamples (rate));
    limiter.process (audio.getWritePointer (0), audio.getWritePointer (1), length);
    return audio;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    juce::AudioBuffer<float> audio;
    std::string path;

    if (mode == "song" && (argc == 4 || argc == 5))
    {
        audio = masteredSong (std::atoi (argv[2]), argc == 5 ? (float) std::atof (argv[4]) / 100.0f : 1.0f);
        path = argv[3];
    }
    else if (mode == "stress" && argc == 3)
    {
        audio = limitedStress();
        path = argv[2];
    }
    else
    {
        std::cerr << "usage: plenth_render song <seed 0..2> <out.wav> [water %] | plenth_render stress <out.wav>\n";
        return 2;
    }

    std::cout << "sample peak " << audio.getMagnitude (0, audio.getNumSamples()) << ", true peak "
              << truePeakDb (audio, 0, -1) << " dBTP, integrated " << integratedLoudness (audio, rate) << " LUFS\n";
    std::string error;
    if (! master::writeAudio (path, { audio, rate }, master::floatWav, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout << "wrote " << path << "\n";
    return 0;
}

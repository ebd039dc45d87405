// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-demo-song OUT.wav [SECONDS]: writes the generated demo song (drums, bass, chords and
// a chorus, quiet as an unmastered mix) for trying plenth-master without music at hand.
#include "master/AudioWriter.h"
#include "support/SyntheticSong.h"

#include <cstdlib>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: plenth-demo-song OUT.wav [SECONDS]\n";
        return 2;
    }
    const double seconds = argc == 3 ? std::atof (argv[2]) : 30.0;
    if (! (seconds >= 1.0 && seconds <= 600.0))
    {
        std::cerr << "plenth-demo-song: SECONDS must be from 1 to 600\n";
        return 2;
    }
    constexpr double rate = 48000.0;
    const plenth::master::Audio song { plenth::syntheticSong (rate, seconds), rate };
    // rounded as written, so the song is the same file every time and on every machine
    constexpr plenth::master::OutputFormat undithered24BitWav { plenth::master::OutputFormat::Container::wav,
                                                                plenth::master::OutputFormat::Samples::pcm24, false };
    std::string error;
    if (! plenth::master::writeAudio (argv[1], song, undithered24BitWav, error))
    {
        std::cerr << "plenth-demo-song: " << error << "\n";
        return 1;
    }
    return 0;
}

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// What the master holds besides the harmonics of what it was given: sines of 1 to 17 kHz at
// -6 dBFS and a 20 Hz - 20 kHz log sweep, mastered as plenth-master masters a file, at each
// seed at Water 100 % and at Club 130 %, read by an FFT under a Kaiser window whose side lobes
// lie 160 dB down. A component at no harmonic's frequency, between 20 Hz and 20 kHz, is one a
// nonlinearity folded back from above the Nyquist frequency. Then what the saturation adds to
// a 1 kHz tone (its harmonics, THD+N), which the anti-aliasing is to leave as it was.
//
//   plenth_aliasing [RATE]     (default 48000)
#include "master/Mastering.h"
#include "support/Spectrum.h"

#include <cstdio>
#include <cstdlib>

using namespace plenth;

namespace
{
constexpr double level = 0.5011872336272722; // -6 dBFS
constexpr int analysed = 1 << 16;            // samples of the steady end of each render

juce::AudioBuffer<float> mastered (const juce::AudioBuffer<float>& input, double rate, int seed, float water)
{
    return master::masterTrack ({ input, rate }, { seed, water, 0.0f }, [] (const char*, double) {}).mastered.samples;
}

juce::AudioBuffer<float> sineOf (double hz, double seconds, double rate)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, (float) (level * std::sin (2.0 * M_PI * hz * i / rate)));
    return audio;
}

juce::AudioBuffer<float> sweepOf (double f0, double f1, double seconds, double rate)
{
    // a second of the top tone after the sweep, so that the master's end is not the sweep's
    juce::AudioBuffer<float> audio (2, (int) ((seconds + 1.0) * rate));
    const double k = std::log (f1 / f0);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = std::min (i / rate, seconds);
        const double phase = 2.0 * M_PI * f0 * seconds / k * (std::exp (t / seconds * k) - 1.0) + 2.0 * M_PI * f1 * (i / rate - t);
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, (float) (level * std::sin (phase)));
    }
    return audio;
}
} // namespace

int main (int argc, char** argv)
{
    const double rate = argc > 1 ? std::atof (argv[1]) : 48000.0;
    const struct
    {
        const char* name;
        int seed;
        float water;
    } cases[] = { { "Streaming 100 %", 0, 1.0f }, { "Balanced 100 %", 1, 1.0f }, { "Club 100 %", 2, 1.0f }, { "Club 130 %", 2, 1.3f } };
    const double tones[] = { 1000.0, 5000.0, 9000.0, 13000.0, 17000.0 };

    std::printf ("%.0f Hz: energy at no harmonic's frequency, 20 Hz - 20 kHz, dBc; worst component dBc @ Hz\n", rate);
    std::printf ("%-16s", "");
    for (double tone : tones)
        std::printf (" %20.0f Hz", tone);
    std::printf ("   %s\n", "sweep");
    for (const auto& c : cases)
    {
        std::printf ("%-16s", c.name);
        for (double tone : tones)
        {
            const auto master = mastered (sineOf (tone, 6.0, rate), rate, c.seed, c.water);
            const auto a = test::analyseTone (master.getReadPointer (0, master.getNumSamples() - analysed), analysed, rate, tone);
            std::printf ("  %7.1f (%6.1f @ %5.0f)", a.nonHarmonicDbc, a.worstDbc, a.worstHz);
        }
        const auto sweep = mastered (sweepOf (20.0, 20000.0, 20.0, rate), rate, c.seed, c.water);
        std::printf ("   %7.1f\n", test::sweepNonHarmonicDbc (sweep.getReadPointer (0), sweep.getNumSamples(), rate, 20.0, 20000.0, 20.0, 0));
    }

    std::printf ("\n1 kHz at -6 dBFS: harmonics 2 to 7, dBc; THD+N, dB\n");
    for (const auto& c : cases)
    {
        const auto master = mastered (sineOf (1000.0, 6.0, rate), rate, c.seed, c.water);
        const auto a = test::analyseTone (master.getReadPointer (0, master.getNumSamples() - analysed), analysed, rate, 1000.0);
        std::printf ("%-16s", c.name);
        for (size_t h = 0; h < 6; ++h)
            std::printf (" %7.1f", a.harmonicsDbc[h]);
        std::printf ("   THD+N %6.1f\n", a.thdPlusNoiseDb);
    }
    return 0;
}

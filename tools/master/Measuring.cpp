// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Measuring.h"

#include <algorithm>
#include <cmath>

namespace plenth::master
{
namespace
{
    // The floor of 1e-10 is -200 dB. Anything at or below it, zero included, becomes NoLoudness,
    // so log10 never sees zero. A level of 0.5 gives about -6.02.
    double decibels (double linear) { return linear > 1.0e-10 ? 20.0 * std::log10 (linear) : NoLoudness; }

    // The inverse of powerToLufs. Loudness values have to be averaged as power, since a mean of
    // decibel figures would weigh quiet blocks too heavily.
    double lufsToPower (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }
    double powerToLufs (double power) { return -0.691 + 10.0 * std::log10 (power); }
    /** The short-term loudness of the 3 s windows that end on each whole second, as EBU meters
        such as libebur128 and ffmpeg's take them for the loudness range. */
    std::vector<double> rangeBlocks (const std::vector<double>& everyHop)
    {
        // Rounded because 0.1 has no exact binary form; truncation could turn a quotient just
        // under 10 into 9.
        const auto hopsPerSecond = (size_t) std::lround (1.0 / Measurement::shortTermHopSeconds);
        std::vector<double> blocks;
        // Index 9 is the reading at the end of the first second, then 19, 29 and so on. With 25
        // readings two are taken, and the unfinished third second is left out.
        for (size_t hop = hopsPerSecond - 1; hop < everyHop.size(); hop += hopsPerSecond)
            blocks.push_back (everyHop[hop]);
        return blocks;
    }
} // namespace

double loudnessRange (const std::vector<double>& shortTermLufs)
{
    constexpr double absoluteGateLufs = -70.0, relativeGateLu = -20.0;
    std::vector<double> gated;
    double power = 0.0;
    for (double lufs : shortTermLufs)
        if (lufs >= absoluteGateLufs)
        {
            gated.push_back (lufs);
            power += lufsToPower (lufs);
        }
    // Returned before the division below, which would otherwise be by zero.
    if (gated.empty())
        return NoLoudness;
    // For blocks at -10 and -40 LUFS the mean power is about -13.0 LUFS, so the gate stands near
    // -33.0 and the quieter block drops out. The loudest block cannot lie below its own mean less
    // 20, so at least one value is left for the percentiles.
    const double relativeGate = powerToLufs (power / (double) gated.size()) + relativeGateLu;
    gated.erase (std::remove_if (gated.begin(), gated.end(), [relativeGate] (double lufs)
                                 { return lufs < relativeGate; }),
                 gated.end());
    std::sort (gated.begin(), gated.end());
    // the nearest rank to each percentile
    const auto percentile = [&gated] (double p)
    { return gated[(size_t) ((double) (gated.size() - 1) * p + 0.5)]; };
    // With 21 sorted values these are indices 19 and 2. A single value is both percentiles and
    // gives a range of 0.
    return percentile (0.95) - percentile (0.10);
}

Measuring::Measuring (double sampleRate, int numChannels)
    : hop ((int) std::lround (Measurement::shortTermHopSeconds * sampleRate))
{
    meter.prepare (sampleRate, numChannels);
    for (auto& peaks : channelPeaks)
        peaks.reset();
    m.channelTruePeaks.resize ((size_t) numChannels);
    // Left at their default of 0.0, these would win every std::max against a negative loudness.
    m.maxShortTerm = m.maxMomentary = NoLoudness;
}

void Measuring::add (const juce::AudioBuffer<float>& block, int frames)
{
    const int channels = block.getNumChannels();
    // For mono, channels - 1 is 0 and both pointers name the same channel. The arrays here and
    // channelPeaks hold two entries, so a block may have one or two channels.
    const float* data[2] = { block.getReadPointer (0), block.getReadPointer (channels - 1) };
    for (int ch = 0; ch < channels; ++ch)
    {
        channelPeaks[ch].process (&data[ch], 1, frames);
        largestSample = std::max (largestSample, block.getMagnitude (ch, 0, frames));
    }

    // the short-term and momentary loudness are read at the end of every hop
    for (int start = 0; start < frames;)
    {
        // A piece ends at the hop's end or the block's, whichever comes first, and inHop carries
        // the remainder into the next call. At 44100 Hz a hop is 4410 frames: a block of 16384
        // completes three and leaves 3154, so the next block's first piece is 1256 frames.
        const int n = std::min (hop - inHop, frames - start);
        const float* piece[2] = { data[0] + start, data[1] + start };
        meter.process (piece, channels, n);
        start += n;
        inHop += n;
        if (inHop == hop)
        {
            m.shortTerm.push_back (meter.shortTerm());
            m.maxMomentary = std::max (m.maxMomentary, meter.momentary());
            inHop = 0;
        }
    }
}

Measurement Measuring::result() const
{
    // The last part of a hop is added to a copy, so the running state stays as it is and add can
    // go on afterwards.
    Measurement r = m;
    if (inHop > 0) // the track's last, shorter hop
    {
        r.shortTerm.push_back (meter.shortTerm());
        r.maxMomentary = std::max (r.maxMomentary, meter.momentary());
    }
    for (double shortTerm : r.shortTerm)
        r.maxShortTerm = std::max (r.maxShortTerm, shortTerm);
    r.integrated = meter.integrated();
    // Takes the complete hops in m, not r's list, whose last entry may end between two hops and
    // would then be mistaken for one on a whole second.
    r.loudnessRange = loudnessRange (rangeBlocks (m.shortTerm));
    r.truePeak = NoLoudness;
    for (size_t ch = 0; ch < r.channelTruePeaks.size(); ++ch)
    {
        r.channelTruePeaks[ch] = channelPeaks[ch].holdDb();
        r.truePeak = std::max (r.truePeak, r.channelTruePeaks[ch]);
    }
    r.samplePeak = decibels (largestSample);
    return r;
}

} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Biquad.h"
#include "Params.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

namespace plenth
{

//==============================================================================
/** BS.1770 loudness (K-weighting, 100 ms blocks, momentary, short-term and gated integrated)
    in fixed-size storage, so it can live inside the engine and run on the audio thread.

    Departures from BS.1770: a meter prepared for one channel weights it 2.0 (dual mono);
    the relative gate is decided per 0.1 LU histogram bin by the bin's centre; momentary and
    short-term refer to the last complete 100 ms block. */
class LoudnessMeter
{
public:
    static constexpr int ringSize = 30;        // 3 s of 100 ms blocks
    static constexpr int histogramBins = 1000; // -70 to +30 LUFS in 0.1 LU steps
    static constexpr double binWidthLu = 0.1;
    static constexpr double loudnessOffsetLu = -0.691; // BS.1770 gives loudness as 10 log10(power) - 0.691
    // BS.1770's gates for the integrated loudness: blocks at or under the absolute gate never
    // count; of the rest, those more than 10 LU under their own mean do not count either.
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateLu = -10.0;

    /** Designs the K-weighting for sampleRate and clears everything. Not while feeding. */
    void prepare (double sampleRate, int numChannels) noexcept;
    /** Starts a new measurement with the same settings. */
    void reset() noexcept;
    /** Feeds numSamples of the first min(numChannels, prepared channels) channels. */
    void process (const float* const* channelData, int numChannels, int numSamples) noexcept;
    /** The same as a.process (dataA, ...) and b.process (dataB, ...), only faster. */
    static void processPair (LoudnessMeter& a, const float* const* dataA, LoudnessMeter& b, const float* const* dataB,
                             int numChannels, int numSamples) noexcept;

    /** Takes other's gating blocks into this meter's integrated loudness, as if other's programme
        had followed this one's: the loudness of an album from its tracks measured apart. The
        three blocks that would straddle each join are not there. */
    void includeBlocksOf (const LoudnessMeter& other) noexcept;
    /** Goes on from other's measurement, prepared anew (another rate or channel count): its
        blocks, the last ones that the momentary and short-term loudness span included, as if
        the stream had gone on; only the filters start afresh. */
    void continueFrom (const LoudnessMeter& other) noexcept;

    /** Gated integrated loudness since the last reset, LUFS, or NoLoudness. */
    double integrated() const noexcept;
    /** The gated integrated loudness, LUFS (or NoLoudness), that the blocks measured since the
        last reset would give if each were moved by shiftLu (its loudness in LUFS) LU: what a
        stage that takes loud and quiet passages differently makes of the whole programme,
        gates included. */
    template <typename Shift>
    double integratedShifted (Shift&& shiftLu) const noexcept;
    /** Whether the blocks fed from now on count in the integrated loudness (they always count
        in the momentary and short-term loudness): not while a part of the programme that was
        measured before plays again. Kept by reset. */
    void setCountsBlocks (bool counts) noexcept { countsBlocks = counts; }
    /** The number of 100 ms blocks measured since the last reset. */
    std::int64_t blocksMeasured() const noexcept { return blockCount; }
    /** Loudness of the last 30 complete blocks (3 s), LUFS, or NoLoudness. */
    double shortTerm() const noexcept;
    /** Loudness of the last 4 complete blocks (400 ms), LUFS, or NoLoudness. */
    double momentary() const noexcept;
    /** The K-weighted energy (the sum of the weighted squares, so energy / samples is a mean
        power) and the length of a stretch measured. */
    struct Window
    {
        double energy = 0.0;
        double samples = 0.0;
    };
    /** The last 400 ms as far as they are measured: the last three complete blocks and the one
        in progress. */
    Window latestWindow() const noexcept;
    /** The block in progress, as far as it is measured. */
    Window blockInProgress() const noexcept { return { blockSum, (double) samplesInBlock }; }
    /** The K-weighted energy of the samples the last process call fed, as a sum of squares. */
    double energyOfLastFeed() const noexcept { return lastFeedEnergy; }
    /** The mean power of the complete block age blocks before the newest (0: the newest), of
        the last three seconds. */
    double blockPower (int age) const noexcept { return blockRing[(ringIndex - 1 - age + 2 * ringSize) % ringSize]; }
    /** Measures a 100 ms block of the given mean power as if it had been fed: a meter of what
        another meter measured, moved by a gain. */
    void addBlock (double meanPower) noexcept;
    /** The loudest 400 ms block, LUFS, that could enter the integrated loudness now and leave
        it at or under capLufs, of the blocks counting those the relative gate keeps once the
        loudness is at the cap (none more than 10 LU under it); NoLoudness if they are so far
        over the cap that no block could. */
    double loudestBlockUnder (double capLufs) const noexcept;

    const BiquadCoefficients& shelfSection() const noexcept { return shelf.coefficients(); }
    const BiquadCoefficients& highPassSection() const noexcept { return highPass.coefficients(); }

private:
    template <size_t numMeters>
    struct Run;
    void finishBlock() noexcept;
    double meanOfNewest (int count) const noexcept;

    // configuration and coefficients, set by prepare
    StereoBiquad shelf, highPass;
    int channels = 2;
    int blockLength = 4800;
    double channelWeight = 1.0;

    // running state
    int samplesInBlock = 0;
    double blockSum = 0.0;
    double blockRing[ringSize] {};
    int ringIndex = 0;
    int blocksFilled = 0;
    std::int64_t blockCount = 0;
    bool countsBlocks = true;
    double lastFeedEnergy = 0.0;
    double histogramEnergy[histogramBins] {};
    std::int32_t histogramCount[histogramBins] {};
    int firstFilledBin = histogramBins, lastFilledBin = -1; // the bins outside hold nothing

    // the gated loudness changes only when a block enters the histogram
    mutable double integratedCache = NoLoudness;
    mutable bool isIntegratedCurrent = true;
};

/** The power ratio of a level in dB (or of a loudness in LU). */
inline double dbToPower (double db) noexcept { return std::pow (10.0, db / 10.0); }
/** A K-weighted mean power as BS.1770 loudness, LUFS, or NoLoudness. */
inline double powerToLufs (double power) noexcept { return power > 0.0 ? 10.0 * std::log10 (power) + LoudnessMeter::loudnessOffsetLu : NoLoudness; }
/** The K-weighted mean power of a loudness in LUFS. */
inline double lufsToPower (double lufs) noexcept { return dbToPower (lufs - LoudnessMeter::loudnessOffsetLu); }

template <typename Shift>
double LoudnessMeter::integratedShifted (Shift&& shiftLu) const noexcept
{
    // Each bin is moved, then gated by its centre.
    double movedCentre[histogramBins], movedEnergy[histogramBins];
    double energy = 0.0;
    std::int64_t count = 0;
    for (int i = firstFilledBin; i <= lastFilledBin; ++i)
    {
        movedCentre[i] = NoLoudness;
        if (histogramCount[i] == 0)
            continue;
        const double centre = (i + 0.5) * binWidthLu + absoluteGateLufs, shift = shiftLu (centre);
        if (centre + shift <= absoluteGateLufs)
            continue;
        movedCentre[i] = centre + shift;
        movedEnergy[i] = shift == 0.0 ? histogramEnergy[i] : histogramEnergy[i] * dbToPower (shift); // integrated() moves nothing
        energy += movedEnergy[i];
        count += histogramCount[i];
    }
    if (count == 0)
        return NoLoudness;

    const double gate = 10.0 * std::log10 (energy / (double) count) + loudnessOffsetLu + relativeGateLu;
    double gatedEnergy = 0.0;
    std::int64_t gatedCount = 0;
    for (int i = firstFilledBin; i <= lastFilledBin; ++i)
        if (movedCentre[i] > gate)
        {
            gatedEnergy += movedEnergy[i];
            gatedCount += histogramCount[i];
        }
    return gatedCount == 0 ? NoLoudness : 10.0 * std::log10 (gatedEnergy / (double) gatedCount) + loudnessOffsetLu;
}

/** Integrated loudness of the whole buffer in LUFS, or NoLoudness. Any thread. */
double integratedLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate);

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
void LoudnessMeter::prepare (double sampleRate, int numChannels) noexcept
{
    // K-weighting after BS.1770-4, derived from the analogue prototype at the real rate
    // (the constants reproduce the standard's 48 kHz tables), as libebur128 does.
    {
        const double k = std::tan (5284.078578647628 / sampleRate);
        const double q = 0.7071752369554196, vh = 1.5848647011308556, vb = 1.2587209302325617;
        const double a0 = 1.0 + k / q + k * k;
        BiquadCoefficients s;
        s.b0 = (vh + vb * k / q + k * k) / a0;
        s.b1 = 2.0 * (k * k - vh) / a0;
        s.b2 = (vh - vb * k / q + k * k) / a0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / q + k * k) / a0;
        shelf.setCoefficients (s);
    }
    {
        const double k = std::tan (119.8061151453059 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        BiquadCoefficients h;
        h.b0 = 1.0;
        h.b1 = -2.0;
        h.b2 = 1.0;
        h.a1 = 2.0 * (k * k - 1.0) / a0;
        h.a2 = (1.0 - k / q + k * k) / a0;
        highPass.setCoefficients (h);
    }

    channels = numChannels < 2 ? 1 : 2;
    blockLength = std::max ((int) std::lround (0.1 * sampleRate), 1);
    channelWeight = numChannels < 2 ? 2.0 : 1.0; // a mono stream reads as dual mono
    reset();
}

void LoudnessMeter::reset() noexcept
{
    shelf.clearState();
    highPass.clearState();
    samplesInBlock = 0;
    blockSum = 0.0;
    std::fill (std::begin (blockRing), std::end (blockRing), 0.0);
    ringIndex = 0;
    blocksFilled = 0;
    blockCount = 0;
    std::fill (std::begin (histogramEnergy), std::end (histogramEnergy), 0.0);
    std::fill (std::begin (histogramCount), std::end (histogramCount), 0);
    firstFilledBin = histogramBins;
    lastFilledBin = -1;
    integratedCache = NoLoudness;
    isIntegratedCurrent = true;
}

// One call's worth of feeding for one or two meters, with the filters and the block sums in
// locals; each meter's two channels share the vector instructions of one StereoBiquad. Both
// channels always run; a missing one is fed silence and so adds nothing. The additions into
// each block sum happen sample by sample in the same order however the stream is split into
// calls and whichever meter shares the run, so the readings depend on neither.
template <size_t numMeters>
struct LoudnessMeter::Run
{
    struct Feed
    {
        LoudnessMeter* meter;
        const float* left;
        const float* right;
        StereoBiquad shelf, highPass;
        double sum;
        int inBlock;
        double startSum, finishedSums = 0.0;
    };

    Run (LoudnessMeter* const (&meters)[numMeters], const float* const* const (&data)[numMeters], int numChannels) noexcept
    {
        for (size_t m = 0; m < numMeters; ++m)
        {
            LoudnessMeter& meter = *meters[m];
            const int used = std::min (numChannels, meter.channels);
            feeds[m] = { &meter, used > 0 ? data[m][0] : nullptr, used > 1 ? data[m][1] : nullptr,
                         meter.shelf, meter.highPass, meter.blockSum, meter.samplesInBlock, meter.blockSum };
        }
    }

    void step (int i) noexcept
    {
        for (auto& f : feeds)
        {
            Double2 x = { f.left != nullptr ? f.left[i] : 0.0f, f.right != nullptr ? f.right[i] : 0.0f };
            x = std::bit_cast<Double2> (std::bit_cast<Bits> (x) & (x - x == 0.0)); // NaN and infinity count as silence
            const Double2 y = f.highPass.process (f.shelf.process (x));
            f.sum += (y[0] * y[0] + y[1] * y[1]) * f.meter->channelWeight;

            if (++f.inBlock == f.meter->blockLength)
            {
                f.finishedSums += f.sum;
                f.meter->blockSum = f.sum;
                f.meter->finishBlock();
                f.sum = 0.0;
                f.inBlock = 0;
            }
        }
    }

    void finish() noexcept
    {
        for (auto& f : feeds)
        {
            f.meter->shelf = f.shelf;
            f.meter->highPass = f.highPass;
            f.meter->blockSum = f.sum;
            f.meter->samplesInBlock = f.inBlock;
            f.meter->lastFeedEnergy = f.finishedSums + f.sum - f.startSum;
        }
    }

    using Bits = Vectors<2>::Bits;
    Feed feeds[numMeters];
};

void LoudnessMeter::process (const float* const* channelData, int numChannels, int numSamples) noexcept
{
    LoudnessMeter* const meters[] = { this };
    const float* const* const data[] = { channelData };
    Run<1> run (meters, data, numChannels);
    for (int i = 0; i < numSamples; ++i)
        run.step (i);
    run.finish();
}

void LoudnessMeter::processPair (LoudnessMeter& a, const float* const* dataA, LoudnessMeter& b, const float* const* dataB,
                                 int numChannels, int numSamples) noexcept
{
    // Each filter chain waits on its own previous sample; two meters in one run keep the
    // processor busy while the other waits, and share the vector instructions.
    LoudnessMeter* const meters[] = { &a, &b };
    const float* const* const data[] = { dataA, dataB };
    Run<2> run (meters, data, numChannels);
    for (int i = 0; i < numSamples; ++i)
        run.step (i);
    run.finish();
}

void LoudnessMeter::finishBlock() noexcept
{
    blockRing[ringIndex] = blockSum / blockLength;
    ringIndex = (ringIndex + 1) % ringSize;
    const int previouslyFilled = blocksFilled;
    blocksFilled = std::min (blocksFilled + 1, ringSize);
    ++blockCount;
    blockSum = 0.0;
    samplesInBlock = 0;

    // Every 100 ms a 400 ms gating block (75 % overlap) goes into the histogram.
    if (previouslyFilled < 3 || ! countsBlocks)
        return;

    const double power = meanOfNewest (4);
    if (power <= 0.0)
        return;

    const double lufs = powerToLufs (power);
    if (lufs > absoluteGateLufs)
    {
        const int bin = std::clamp ((int) ((lufs - absoluteGateLufs) / binWidthLu), 0, histogramBins - 1);
        histogramEnergy[bin] += power;
        histogramCount[bin] += 1;
        firstFilledBin = std::min (firstFilledBin, bin);
        lastFilledBin = std::max (lastFilledBin, bin);
        isIntegratedCurrent = false;
    }
}

double LoudnessMeter::meanOfNewest (int count) const noexcept
{
    double sum = 0.0;
    for (int i = 1; i <= count; ++i)
        sum += blockRing[(ringIndex - i + ringSize) % ringSize];
    return sum / count;
}

double LoudnessMeter::integrated() const noexcept
{
    if (! isIntegratedCurrent)
    {
        integratedCache = integratedShifted ([] (double)
                                             { return 0.0; });
        isIntegratedCurrent = true;
    }
    return integratedCache;
}

double LoudnessMeter::loudestBlockUnder (double capLufs) const noexcept
{
    // The blocks within 10 LU of the cap: at an integrated loudness near the cap, the relative
    // gate leaves out no more than those under them (the quiet intro a loud part follows).
    const int lowest = std::max ((int) std::ceil ((capLufs + relativeGateLu - absoluteGateLufs) / binWidthLu), firstFilledBin);
    double energy = 0.0;
    std::int64_t count = 0;
    for (int i = lowest; i <= lastFilledBin; ++i)
    {
        energy += histogramEnergy[i];
        count += histogramCount[i];
    }
    // (energy + block) / (count + 1) at the cap's power
    return powerToLufs (lufsToPower (capLufs) * (double) (count + 1) - energy);
}

void LoudnessMeter::includeBlocksOf (const LoudnessMeter& other) noexcept
{
    for (int i = 0; i < histogramBins; ++i)
    {
        histogramEnergy[i] += other.histogramEnergy[i];
        histogramCount[i] += other.histogramCount[i];
    }
    firstFilledBin = std::min (firstFilledBin, other.firstFilledBin);
    lastFilledBin = std::max (lastFilledBin, other.lastFilledBin);
    isIntegratedCurrent = false;
}

void LoudnessMeter::continueFrom (const LoudnessMeter& other) noexcept
{
    includeBlocksOf (other);
    std::copy (std::begin (other.blockRing), std::end (other.blockRing), std::begin (blockRing));
    ringIndex = other.ringIndex;
    blocksFilled = other.blocksFilled;
    blockCount = other.blockCount;
}

double LoudnessMeter::shortTerm() const noexcept
{
    return blocksFilled < ringSize ? NoLoudness : powerToLufs (meanOfNewest (ringSize));
}

double LoudnessMeter::momentary() const noexcept
{
    return blocksFilled < 4 ? NoLoudness : powerToLufs (meanOfNewest (4));
}

LoudnessMeter::Window LoudnessMeter::latestWindow() const noexcept
{
    const int complete = std::min (blocksFilled, 3);
    Window w { blockSum, (double) complete * blockLength + samplesInBlock };
    for (int age = 0; age < complete; ++age)
        w.energy += blockPower (age) * blockLength;
    return w;
}

void LoudnessMeter::addBlock (double meanPower) noexcept
{
    blockSum = meanPower * blockLength;
    finishBlock();
}

double integratedLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    LoudnessMeter meter;
    meter.prepare (sampleRate, buffer.getNumChannels());
    meter.process (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
    return meter.integrated();
}

} // namespace plenth

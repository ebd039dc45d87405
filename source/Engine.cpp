// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// Wide vectors pass only between inline functions compiled into one AVX function, so how
// they would be passed without AVX does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace plenth
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // BS.1770 gives loudness as 10 log10(power) - 0.691
    constexpr double loudnessOffset = -0.691;
    constexpr double absoluteGateLufs = -70.0;
    constexpr double relativeGateLu = -10.0;
    constexpr double binWidthLu = 0.1;

    double powerToLufs (double power) noexcept
    {
        return power > 0.0 ? 10.0 * std::log10 (power) + loudnessOffset : NoLoudness;
    }

    double dbToPower (double db) noexcept { return std::pow (10.0, db / 10.0); }

    // A sample the wet path and the meters can digest: NaN and infinity would stick in
    // every recursive filter for good, so they count as silence there.
    inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    // The limiter looks 1.5 ms ahead, never less than eight samples.
    int lookaheadFor (double sampleRate) noexcept
    {
        return std::max ((int) std::lround (0.0015 * sampleRate), 8);
    }

    // Ring positions without integer division, which costs more than the rest of a sample.
    inline int ringAdd (int index, int step, int size) noexcept
    {
        index += step;
        return index >= size ? index - size : index;
    }
    inline int ringPrevious (int index, int size) noexcept { return index == 0 ? size - 1 : index - 1; }

    constexpr double activityThreshold = 1.0e-6; // mean square of -60 dBFS
    constexpr double lossMemorySeconds = 8.0;
    constexpr double lossSettleSeconds = 10.0;
    constexpr double maxLossDb = 20.0;
    constexpr double minGainDb = -24.0, maxGainDb = 30.0;
    constexpr double gainSlewDbPerSecond = 4.0;
    constexpr double overWaterRange = 0.3;   // 100 % to 130 %
    constexpr double overWaterBoostLu = 4.5; // extra loudness at 130 %
} // namespace

//==============================================================================
const std::vector<Seed>& seeds()
{
    static const std::vector<Seed> table {
        { "Streaming", "Spotify, Apple Music, YouTube", -14.0 },
        { "Balanced", "louder, still open", -11.0 },
        { "Club", "loud for DJ sets", -9.0 },
    };
    return table;
}

Learned SharedLearned::load() const noexcept
{
    return { in.load (std::memory_order_relaxed), pre.load (std::memory_order_relaxed),
             loss.load (std::memory_order_relaxed), seconds.load (std::memory_order_relaxed) };
}

void SharedLearned::store (const Learned& l) noexcept
{
    in.store (l.in, std::memory_order_relaxed);
    pre.store (l.pre, std::memory_order_relaxed);
    loss.store (l.loss, std::memory_order_relaxed);
    seconds.store (l.seconds, std::memory_order_relaxed);
}

//==============================================================================
double BiquadCoefficients::magnitudeDb (double frequencyHz, double sampleRate) const noexcept
{
    const auto z = std::polar (1.0, -2.0 * pi * frequencyHz / sampleRate); // z^-1
    const auto h = (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

//==============================================================================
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
    std::fill (std::begin (histogramEnergy), std::end (histogramEnergy), 0.0);
    std::fill (std::begin (histogramCount), std::end (histogramCount), 0);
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
    };

    Run (LoudnessMeter* const (&meters)[numMeters], const float* const* const (&data)[numMeters], int numChannels) noexcept
    {
        for (size_t m = 0; m < numMeters; ++m)
        {
            LoudnessMeter& meter = *meters[m];
            const int used = std::min (numChannels, meter.channels);
            feeds[m] = { &meter, used > 0 ? data[m][0] : nullptr, used > 1 ? data[m][1] : nullptr,
                         meter.shelf, meter.highPass, meter.blockSum, meter.samplesInBlock };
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
    blockSum = 0.0;
    samplesInBlock = 0;

    // Every 100 ms a 400 ms gating block (75 % overlap) goes into the histogram.
    if (previouslyFilled < 3)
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
        integratedCache = gatedLoudness();
        isIntegratedCurrent = true;
    }
    return integratedCache;
}

double LoudnessMeter::gatedLoudness() const noexcept
{
    double energy = 0.0;
    std::int64_t count = 0;
    for (int i = 0; i < histogramBins; ++i)
    {
        energy += histogramEnergy[i];
        count += histogramCount[i];
    }
    if (count == 0)
        return NoLoudness;

    const double gate = powerToLufs (energy / (double) count) + relativeGateLu;

    double gatedEnergy = 0.0;
    std::int64_t gatedCount = 0;
    for (int i = 0; i < histogramBins; ++i)
    {
        const double binCentre = (i + 0.5) * binWidthLu + absoluteGateLufs;
        if (binCentre > gate)
        {
            gatedEnergy += histogramEnergy[i];
            gatedCount += histogramCount[i];
        }
    }
    return gatedCount == 0 ? NoLoudness : powerToLufs (gatedEnergy / (double) gatedCount);
}

double LoudnessMeter::shortTerm() const noexcept
{
    return blocksFilled < ringSize ? NoLoudness : powerToLufs (meanOfNewest (ringSize));
}

double LoudnessMeter::momentary() const noexcept
{
    return blocksFilled < 4 ? NoLoudness : powerToLufs (meanOfNewest (4));
}

//==============================================================================
const TruePeakTaps& tpTaps() noexcept
{
    static const TruePeakTaps taps = []
    {
        TruePeakTaps t {};
        for (int p = 0; p < 3; ++p)
        {
            const double d = (p + 1) / 4.0;
            double h[8];
            double sum = 0.0;
            for (int j = 0; j < 8; ++j)
            {
                const double x = (j - 3) - d;
                const double sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (pi * x) / (pi * x);
                // Blackman window spanning -4 .. +4
                const double window = 0.42 + 0.5 * std::cos (pi * x / 4.0) + 0.08 * std::cos (pi * x / 2.0);
                h[j] = sinc * window;
                sum += h[j];
            }
            // each phase sums to one, so a constant interpolates to itself
            for (int j = 0; j < 8; ++j)
                t[(size_t) p][(size_t) j] = (float) (h[j] / sum);
        }
        return t;
    }();
    return taps;
}

double truePeakDb (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    const int numSamples = buffer.getNumSamples();
    const int end = (num >= 0 && start + num < numSamples) ? start + num : numSamples;
    if (buffer.getNumChannels() == 0 || start >= end)
        return NoLoudness;

    const auto& taps = tpTaps();
    const int first = start < 4 ? 3 : start;
    double peak = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = start; i < end; ++i)
            peak = std::max (peak, (double) std::abs (x[i]));

        for (int j = first; j + 4 < end; ++j)
            peak = std::max (peak, segmentPeak<float, double> (taps, x + j - 3));
    }

    return peak > 1.0e-10 ? 20.0 * std::log10 (peak) : NoLoudness;
}

double integratedLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    LoudnessMeter meter;
    meter.prepare (sampleRate, buffer.getNumChannels());
    meter.process (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
    return meter.integrated();
}

//==============================================================================
void Tone::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void Tone::reset() noexcept
{
    for (auto& s : sections)
        s.clearState();
    lastToneWater = -1.0f;
}

double Tone::highShelfHz() const noexcept
{
    // Designed for 9 kHz; where Nyquist lies at or below that, the corner moves below it.
    constexpr double cornerHz = 9000.0;
    return sampleRate / 2.0 <= cornerHz ? 0.45 * sampleRate : cornerHz;
}

void Tone::update (float water, float sun) noexcept
{
    if (std::abs (water - lastToneWater) < 0.002f && std::abs (sun - lastToneSun) < 0.002f)
        return;

    lastToneWater = water;
    lastToneSun = sun;
    design (water, sun);
}

void Tone::design (double w, double s) noexcept
{
    // Audio EQ Cookbook designs; A is the square root of the linear gain.
    struct Angle
    {
        double c, sn;
    };
    const auto angle = [this] (double hz)
    {
        const double omega = 2.0 * pi * hz / sampleRate;
        return Angle { std::cos (omega), std::sin (omega) };
    };

    BiquadCoefficients highPass;
    {
        const auto [c, sn] = angle (22.0);
        const double alpha = sn / 1.414;
        const double a0 = 1.0 + alpha;
        highPass.b0 = highPass.b2 = (1.0 + c) / 2.0 / a0;
        highPass.b1 = -(1.0 + c) / a0;
        highPass.a1 = -2.0 * c / a0;
        highPass.a2 = (1.0 - alpha) / a0;
    }

    BiquadCoefficients mudCut;
    {
        const auto [c, sn] = angle (300.0);
        const double a = std::pow (10.0, -1.2 * w / 40.0);
        const double alpha = sn * 0.5;
        const double a0 = 1.0 + alpha / a;
        mudCut.b0 = (1.0 + alpha * a) / a0;
        mudCut.b1 = mudCut.a1 = -2.0 * c / a0;
        mudCut.b2 = (1.0 - alpha * a) / a0;
        mudCut.a2 = (1.0 - alpha / a) / a0;
    }

    constexpr double slopeOneAlpha = 0.5 * 1.4142135623730951;

    BiquadCoefficients lowShelf;
    {
        const auto [c, sn] = angle (90.0);
        const double a = std::pow (10.0, (1.0 - 1.5 * s) * w / 40.0);
        const double k = 2.0 * std::sqrt (a) * sn * slopeOneAlpha;
        const double a0 = (a + 1.0) + (a - 1.0) * c + k;
        lowShelf.b0 = a * ((a + 1.0) - (a - 1.0) * c + k) / a0;
        lowShelf.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0;
        lowShelf.b2 = a * ((a + 1.0) - (a - 1.0) * c - k) / a0;
        lowShelf.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c) / a0;
        lowShelf.a2 = ((a + 1.0) + (a - 1.0) * c - k) / a0;
    }

    BiquadCoefficients highShelf;
    {
        const auto [c, sn] = angle (highShelfHz());
        const double a = std::pow (10.0, (1.5 + 2.5 * s) * w / 40.0);
        const double k = 2.0 * std::sqrt (a) * sn * slopeOneAlpha;
        const double a0 = (a + 1.0) - (a - 1.0) * c + k;
        highShelf.b0 = a * ((a + 1.0) + (a - 1.0) * c + k) / a0;
        highShelf.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c) / a0;
        highShelf.b2 = a * ((a + 1.0) + (a - 1.0) * c - k) / a0;
        highShelf.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c) / a0;
        highShelf.a2 = ((a + 1.0) - (a - 1.0) * c - k) / a0;
    }

    // New coefficients take effect on the running states, without a click from clearing them.
    sections[0].setCoefficients (highPass);
    sections[1].setCoefficients (highPass);
    sections[2].setCoefficients (mudCut);
    sections[3].setCoefficients (lowShelf);
    sections[4].setCoefficients (highShelf);
}

//==============================================================================
namespace
{
    // One vector of samples of one channel: the compressor's gain, then tanh rounded to float
    // (tanhf to within its last bit) and mixed in by the amount.
    template <int lanes>
    [[gnu::always_inline]] inline void saturateGroup (float* y, typename Vectors<lanes>::Float gains, bool hasGains, float amount) noexcept
    {
        using V = Vectors<lanes>;
        constexpr float drive = 1.4f;
        typename V::Float v;
        std::memcpy (&v, y, sizeof (v));
        if (hasGains)
            v *= gains;
        const auto shaped = __builtin_convertvector(tanhLanes (__builtin_convertvector(drive * v, typename V::Double)), typename V::Float);
        v = v + (shaped / drive - v) * amount;
        std::memcpy (y, &v, sizeof (v));
    }

    // One vector of samples of both channels, with their gains from one exponential.
    template <int lanes>
    [[gnu::always_inline]] inline void saturateFrames (float* y0, float* y1, const double* reductionDb, float amount) noexcept
    {
        using V = Vectors<lanes>;
        constexpr double ln10Over20 = 0.11512925464970228420;
        typename V::Float gains {};
        if (reductionDb != nullptr)
        {
            typename V::Double r;
            std::memcpy (&r, reductionDb, sizeof (r));
            gains = __builtin_convertvector(expLanes (-r * ln10Over20), typename V::Float);
        }
        saturateGroup<lanes> (y0, gains, reductionDb != nullptr, amount);
        saturateGroup<lanes> (y1, gains, reductionDb != nullptr, amount);
    }

    template <int lanes>
    [[gnu::always_inline]] inline void saturateAll (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount) noexcept
    {
        int i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            saturateFrames<lanes> (ch0 + i, ch1 + i, reductionDb != nullptr ? reductionDb + i : nullptr, amount);

        // The last few samples go through one vector padded with silence.
        if (const int rest = numSamples - i; rest > 0)
        {
            constexpr auto size = (size_t) lanes;
            float y0[size] {}, y1[size] {};
            double reduction[size] {};
            std::copy (ch0 + i, ch0 + numSamples, y0);
            std::copy (ch1 + i, ch1 + numSamples, y1);
            if (reductionDb != nullptr)
                std::copy (reductionDb + i, reductionDb + numSamples, reduction);
            saturateFrames<lanes> (y0, y1, reductionDb != nullptr ? reduction : nullptr, amount);
            std::copy (y0, y0 + rest, ch0 + i);
            std::copy (y1, y1 + rest, ch1 + i);
        }
    }

#if defined(__x86_64__) || defined(__i386__)
    [[gnu::target ("avx2")]] void saturateAvx2 (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount) noexcept
    {
        saturateAll<4> (ch0, ch1, reductionDb, numSamples, amount);
    }

    [[gnu::target ("avx512f")]] void saturateAvx512 (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount) noexcept
    {
        saturateAll<8> (ch0, ch1, reductionDb, numSamples, amount);
    }
#endif
} // namespace

int widestLanes() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports ("avx512f"))
        return 8;
    if (__builtin_cpu_supports ("avx2"))
        return 4;
#endif
    return 2;
}

void compressAndSaturate (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount, int lanes) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (lanes >= 8)
        return saturateAvx512 (ch0, ch1, reductionDb, numSamples, amount);
    if (lanes >= 4)
        return saturateAvx2 (ch0, ch1, reductionDb, numSamples, amount);
#else
    juce::ignoreUnused (lanes);
#endif
    saturateAll<2> (ch0, ch1, reductionDb, numSamples, amount);
}

//==============================================================================
void Compressor::prepare (double sampleRate) noexcept
{
    attack = std::exp (-1.0 / (0.03 * sampleRate));
    release = std::exp (-1.0 / (0.25 * sampleRate));
    envelopeCoefficient = std::exp (-1.0 / (0.01 * sampleRate));
}

void Compressor::reset() noexcept
{
    envelope = reduction = 0.0;
}

void Compressor::setThreshold (double newReferenceLufs, double newSlope) noexcept
{
    referenceLufs = newReferenceLufs;
    slope = newSlope;
    // the envelope below which the level is under the knee, so no log is needed to know it
    kneeStartPower = std::pow (10.0, (referenceLufs - levelOffsetDb - kneeHalfWidthDb) / 10.0);
}

double Compressor::track (float y0, float y1) noexcept
{
    const double power = std::max ((double) y0 * y0, (double) y1 * y1);
    envelope = envelopeCoefficient * envelope + (1.0 - envelopeCoefficient) * power;

    double wanted = 0.0;
    if (envelope + 1.0e-12 > kneeStartPower)
    {
        constexpr double tenOverLn10 = 4.3429448190325182765;
        const double overDb = tenOverLn10 * std::log (envelope + 1.0e-12) + levelOffsetDb - referenceLufs;
        if (overDb > kneeHalfWidthDb)
            wanted = overDb * slope;
        else if (overDb > -kneeHalfWidthDb)
            wanted = slope * (overDb + kneeHalfWidthDb) * (overDb + kneeHalfWidthDb) * 0.0625;
    }

    const double c = wanted > reduction ? attack : release;
    reduction = c * reduction + (1.0 - c) * wanted;
    return reduction;
}

//==============================================================================
void TruePeakLimiter::prepare (double sampleRate, int lookaheadSamples)
{
    lookahead = lookaheadSamples;
    delayLength = lookahead + 8;
    limiterRelease = (float) (1.0 - std::exp (-1.0 / (0.08 * sampleRate)));
    delay0.assign ((size_t) delayLength, 0.0f);
    delay1.assign ((size_t) delayLength, 0.0f);
    queueNeed.assign ((size_t) lookahead + 2, 1.0f);
    queueTime.assign ((size_t) lookahead + 2, 0);
    box.assign ((size_t) lookahead, 1.0f);
    reset();
}

void TruePeakLimiter::reset (std::int64_t startCount) noexcept
{
    window.reset();
    std::fill (delay0.begin(), delay0.end(), 0.0f);
    std::fill (delay1.begin(), delay1.end(), 0.0f);
    std::fill (box.begin(), box.end(), 1.0f);
    boxSum = lookahead;
    boxIndex = delayIndex = 0;
    queueHead = queueTail = 0;
    limiterGain = 1.0f;
    sampleCount = startCount;
}

void TruePeakLimiter::process (float* ch0, float* ch1, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += window.maxRun)
        processRun (ch0 + start, ch1 + start, std::min (window.maxRun, numSamples - start));
}

void TruePeakLimiter::process (float y0, float y1, float& wet0, float& wet1) noexcept
{
    wet0 = y0;
    wet1 = y1;
    processRun (&wet0, &wet1, 1);
}

void TruePeakLimiter::processRun (float* ch0, float* ch1, int n) noexcept
{
    window.take (ch0, ch1, n); // the samples are read before their places take the output
    float gain = limiterGain;

    for (int i = 0; i < n; ++i)
    {
        // Legend: c = this sample's count since reset; the segment from sample c-4 to c-3 is
        // judged now, and the sample leaving the delay line is c - lookahead - 3.
        const std::int64_t c = sampleCount++;
        delay0[(size_t) delayIndex] = ch0[i];
        delay1[(size_t) delayIndex] = ch1[i];
        float wet0 = 0.0f, wet1 = 0.0f;

        if (c >= 7) // the window holds eight samples
        {
            // only peaks over the ceiling matter
            const float peak = window.bound (i) > ceiling ? window.peak (i) : 0.0f;
            const float need = peak > ceiling ? ceiling / peak : 1.0f;
            const std::int64_t segment = c - 4;
            const int queueSize = lookahead + 2;

            // The queue holds, in time order, only needs that are deeper than all later ones,
            // so its head is the deepest need of the window.
            while (queueTail != queueHead)
            {
                const int back = ringPrevious (queueTail, queueSize);
                if (queueNeed[(size_t) back] < need)
                    break;
                queueTail = back;
            }
            queueNeed[(size_t) queueTail] = need;
            queueTime[(size_t) queueTail] = segment;
            queueTail = ringAdd (queueTail, 1, queueSize);

            while (queueHead != queueTail && queueTime[(size_t) queueHead] <= segment - lookahead)
                queueHead = ringAdd (queueHead, 1, queueSize);

            if (c - 3 >= lookahead)
            {
                // instant attack, 80 ms release
                const float deepest = queueNeed[(size_t) queueHead];
                gain = deepest < gain ? deepest : gain + (deepest - gain) * limiterRelease;

                boxSum += (double) (gain - box[(size_t) boxIndex]);
                box[(size_t) boxIndex] = gain;
                boxIndex = ringAdd (boxIndex, 1, lookahead);
                const float g = (float) (boxSum / lookahead);

                const int out = ringAdd (delayIndex, 5, delayLength); // written lookahead + 3 samples ago
                wet0 = std::clamp (delay0[(size_t) out] * g, -ceiling, ceiling);
                wet1 = std::clamp (delay1[(size_t) out] * g, -ceiling, ceiling);
            }
        }

        ch0[i] = wet0;
        ch1[i] = wet1;
        delayIndex = ringAdd (delayIndex, 1, delayLength);
    }

    limiterGain = gain;
}

//==============================================================================
void TruePeakMeter::reset() noexcept
{
    window.reset();
    hold = 0.0f;
}

void TruePeakMeter::process (const float* const* channelData, int numChannels, int numSamples) noexcept
{
    // The output meter works in double throughout, taps included. A single channel leaves
    // the second one silent, which adds nothing to the peak.
    const float* left = channelData[0];
    const float* right = numChannels > 1 ? channelData[1] : nullptr;
    // Segments below the hold cannot raise it, so they need not be interpolated.
    double peak = hold;
    for (int start = 0; start < numSamples; start += window.maxRun)
    {
        const int n = std::min (window.maxRun, numSamples - start);
        window.take (left + start, right != nullptr ? right + start : nullptr, n);
        for (int i = 0; i < n; ++i)
            if (window.bound (i) > peak)
                peak = std::max (peak, window.peak (i));
    }
    hold = std::max (hold, (float) peak);
}

double TruePeakMeter::holdDb() const noexcept
{
    return hold > 1.0e-10f ? 20.0 * std::log10 ((double) hold) : NoLoudness;
}

//==============================================================================
Engine::Engine()
{
    // Until prepare, the scalar settings of a 48 kHz stereo stream.
    lookahead = lookaheadFor (sampleRate);
    columnHop = (int) std::lround (0.04 * sampleRate);
}

void Engine::prepare (double newSampleRate, int maxBlockSize, int numChannels)
{
    // The tables the audio thread reads are built here, where allocating is allowed.
    seeds();
    tpTaps();

    sampleRate = newSampleRate;
    channels = numChannels < 2 ? 1 : 2;
    lookahead = lookaheadFor (sampleRate);

    tone.prepare (sampleRate);
    compressor.prepare (sampleRate);
    limiter.prepare (sampleRate, lookahead);
    gainSmoothing = std::exp (-1.0f / (float) (sampleRate * 0.4)); // 400 ms
    mixSmoothing = std::exp (-1.0f / (float) (sampleRate * 0.02)); // 20 ms

    dry0.assign ((size_t) lookahead + 8, 0.0f);
    dry1.assign ((size_t) lookahead + 8, 0.0f);

    const int scratchLength = 2 * std::max (maxBlockSize, 64) + 4;
    if (scratch.getNumSamples() != scratchLength || scratch.getNumChannels() != 2)
        scratch.setSize (2, scratchLength);
    reductionDb.assign ((size_t) chunkLength(), 0.0);
    lanes = widestLanes();

    for (auto* meter : { &inputMeter, &outputMeter, &learnMeter, &wetMeter })
        meter->prepare (sampleRate, channels);

    columnHop = std::max ((int) std::lround (0.04 * sampleRate), 1);
    reset();
}

void Engine::reset() noexcept
{
    tone.reset();
    compressor.reset();
    limiter.reset();
    truePeakMeter.reset();
    std::fill (dry0.begin(), dry0.end(), 0.0f);
    std::fill (dry1.begin(), dry1.end(), 0.0f);
    dryIndex = 0;
    columnInputPeak = columnOutputPeak = 0.0f;
    columnCount = 0;
}

void Engine::clearLearning() noexcept
{
    learned.store ({});
    restored = {};
    for (auto* meter : { &inputMeter, &outputMeter, &learnMeter, &wetMeter })
        meter->reset();
    truePeakMeter.clearHold();
    lossNumerator = lossDenominator = lossSeconds = 0.0;
    secondsHeard.store (0.0f);
}

void Engine::forget() noexcept
{
    // The make-up gain is left alone: with nothing learned it glides back to 0 dB.
    clearLearning();
}

void Engine::restore (const Learned& l) noexcept
{
    clearLearning();
    restored = l;
    learned.store (l);
    secondsHeard.store ((float) l.seconds);
    restoreJump = true;
}

double Engine::targetLufs (const Params& p) const noexcept
{
    const double in = learned.in.load (std::memory_order_relaxed);
    if (! (in > lowestValidLoudness))
        return NoLoudness;

    const float w = std::min (p.water, 1.0f);
    const float over = std::max ((p.water - 1.0f) / (float) overWaterRange, 0.0f);
    const auto& table = seeds();
    const double seedLufs = table[(size_t) std::clamp (p.seed, 0, (int) table.size() - 1)].lufs;
    return in + (seedLufs - in) * w + overWaterBoostLu * over;
}

//==============================================================================
void Engine::process (juce::AudioBuffer<float>& buffer, const Params& params, bool learn) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numSamples < 1 || numChannels < 1)
        return;

    const int used = std::min (numChannels, channels);
    const int secondChannel = std::min (numChannels, 2) - 1;
    const int maxChunk = chunkLength();

    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (maxChunk, numSamples - start);
        // getWritePointer also marks the buffer as holding signal
        const Chunk chunk { buffer.getWritePointer (0, start), buffer.getWritePointer (secondChannel, start), used, n };
        processChunk (chunk, params, learn);
        start += n;
    }
}

void Engine::processChunk (const Chunk& chunk, const Params& params, bool learn) noexcept
{
    const float* input[2] = { chunk.ch0, chunk.ch1 };

    if (resetMeters.exchange (false))
    {
        inputMeter.reset();
        outputMeter.reset();
        truePeakMeter.clearHold();
    }

    // Meters that take a chunk together are fed as a pair, which is faster and the same.
    const bool active = isActive (chunk, learn);
    if (active)
        LoudnessMeter::processPair (inputMeter, input, learnMeter, input, chunk.used, chunk.length);
    else
        inputMeter.process (input, chunk.used, chunk.length);

    updateControls (chunk, params);
    runChain (chunk); // the buffer now holds the output, scratch the wet signal

    // While a loudness is known the loss is measured on the wet signal too.
    const double loudness = active ? learnLoudness (chunk) : NoLoudness;
    if (loudness > lowestValidLoudness)
    {
        LoudnessMeter::processPair (outputMeter, input, wetMeter, scratch.getArrayOfReadPointers(), chunk.used, chunk.length);
        learned.in.store (loudness, std::memory_order_relaxed);
        learned.pre.store (loudness, std::memory_order_relaxed);
        measureLoss (chunk);
    }
    else
    {
        outputMeter.process (input, chunk.used, chunk.length);
    }

    truePeakMeter.process (input, chunk.used, chunk.length);
    publish();
}

bool Engine::isActive (const Chunk& chunk, bool learn) const noexcept
{
    if (! learn)
        return false;

    const float* input[2] = { chunk.ch0, chunk.ch1 };
    double sumOfSquares = 0.0;
    for (int ch = 0; ch < chunk.used; ++ch)
        for (int i = 0; i < chunk.length; ++i)
            sumOfSquares += (double) input[ch][i] * input[ch][i];
    return sumOfSquares / ((double) chunk.used * chunk.length) > activityThreshold;
}

void Engine::updateControls (const Chunk& chunk, const Params& params) noexcept
{
    const int n = chunk.length;
    const float a = std::exp (-(float) n / (float) (sampleRate * 0.05)); // 50 ms
    const float overTarget = std::max ((params.water - 1.0f) / (float) overWaterRange, 0.0f);
    waterSmooth += (std::min (params.water, 1.0f) - waterSmooth) * (1.0f - a);
    overSmooth += (overTarget - overSmooth) * (1.0f - a);
    saturation = 0.35f * waterSmooth + 0.4f * overSmooth;

    updateTone (waterSmooth, std::clamp (params.sun, -1.0f, 1.0f));

    const double target = targetLufs (params);
    const Learned l = learned.load();
    const bool hasLearned = l.in > lowestValidLoudness;

    // target - in = (seed - in) * water + the over-watering boost; the loss is what the
    // dynamics stages will take away again.
    const double desiredDb = hasLearned ? std::clamp (target - l.in + l.loss, minGainDb, maxGainDb) : 0.0;
    const double maxStepDb = gainSlewDbPerSecond * n / sampleRate;
    gainDb += std::clamp (desiredDb - gainDb, -maxStepDb, maxStepDb);

    if (hasLearned && restoreJump)
    {
        // A restored project starts where it left off, without a glide.
        gainDb = desiredDb;
        gain = gainTarget = (float) std::pow (10.0, desiredDb / 20.0);
        waterSmooth = std::min (params.water, 1.0f);
    }
    else
    {
        gainTarget = (float) std::pow (10.0, gainDb / 20.0);
    }
    restoreJump = false;

    mixTarget = (params.water > 0.0005f && params.listen) ? 1.0f : 0.0f;

    double reference = -18.0;
    if (hasLearned)
        reference = target;
    else if (const double inputShort = inputMeter.shortTerm(); inputShort > -60.0)
        reference = inputShort;
    compressorSlope = 1.0 - 1.0 / (1.0 + 0.6 * waterSmooth + overSmooth);
    compressor.setThreshold (reference + 8.0, compressorSlope);
    isCompressing = waterSmooth + overSmooth > 0.001f;
}

void Engine::runChain (const Chunk& chunk) noexcept
{
    // Three passes over the chunk, each short enough for the compiler to keep its state in
    // registers: the wet path up to the limiter, the limiter, then the crossfade.
    float* wet0 = scratch.getWritePointer (0);
    float* wet1 = scratch.getWritePointer (1);
    shapeWet (chunk, wet0, wet1);
    limiter.process (wet0, wet1, chunk.length);
    mixOutput (chunk, wet0, wet1);
}

void Engine::shapeWet (const Chunk& chunk, float* wet0, float* wet1) noexcept
{
    // Two passes. In the first each sample waits on the one before (filters, detector); the
    // second (the compressor's gain and the saturation) does not, so it takes several samples
    // per vector.
    auto toneFilters = tone;
    auto dynamics = compressor;
    float g = gain;
    const float gc = gainSmoothing, target = gainTarget;
    double sumOfGains = 0.0;

    for (int i = 0; i < chunk.length; ++i)
    {
        g += (target - g) * (1.0f - gc);
        sumOfGains += g;

        const Double2 toned = toneFilters.process (Double2 { finiteOrZero (chunk.ch0[i]) * g, finiteOrZero (chunk.ch1[i]) * g });
        wet0[i] = (float) toned[0];
        wet1[i] = (float) toned[1];
        if (isCompressing)
            reductionDb[(size_t) i] = dynamics.track (wet0[i], wet1[i]);
    }

    tone = toneFilters;
    compressor = dynamics;
    gain = g;
    gainSum = sumOfGains;

    compressAndSaturate (wet0, wet1, isCompressing ? reductionDb.data() : nullptr, chunk.length, saturation, lanes);
}

void Engine::mixOutput (const Chunk& chunk, const float* wet0, const float* wet1) noexcept
{
    // Legend: x = input sample, d = the dry input delayed as much as the wet path,
    // out = the crossfade of d and wet.
    const int delayLength = (int) dry0.size();
    const bool isStereo = chunk.used > 1;
    const float mc = mixSmoothing, target = mixTarget;

    // copy back variables
    float m = mix, inPeak = columnInputPeak, outPeak = columnOutputPeak;
    int ring = dryIndex;

    for (int i = 0; i < chunk.length; ++i)
    {
        const float x0 = chunk.ch0[i], x1 = chunk.ch1[i];
        dry0[(size_t) ring] = x0;
        dry1[(size_t) ring] = x1;
        const int delayed = ringAdd (ring, 5, delayLength); // lookahead + 3 samples ago
        const float d0 = dry0[(size_t) delayed], d1 = dry1[(size_t) delayed];
        ring = ringAdd (ring, 1, delayLength);

        m += (target - m) * (1.0f - mc);
        if (target == 0.0f && m < 1.0e-5f)
            m = 0.0f;
        else if (target == 1.0f && m > 0.99999f)
            m = 1.0f;

        // At mix 0 the output is the delayed input itself, bit for bit.
        const float out0 = m == 0.0f ? d0 : d0 + (wet0[i] - d0) * m;
        const float out1 = m == 0.0f ? d1 : d1 + (wet1[i] - d1) * m;
        chunk.ch0[i] = out0;
        if (isStereo)
            chunk.ch1[i] = out1;

        inPeak = std::max ({ inPeak, std::abs (x0), std::abs (x1) });
        outPeak = std::max (outPeak, std::abs (out0));
        if (isStereo)
            outPeak = std::max (outPeak, std::abs (out1));

        if (++columnCount == columnHop)
        {
            columnInputPeak = inPeak;
            columnOutputPeak = outPeak;
            finishColumn();
            inPeak = outPeak = 0.0f;
        }
    }

    mix = m;
    dryIndex = ring;
    columnInputPeak = inPeak;
    columnOutputPeak = outPeak;
}

void Engine::finishColumn() noexcept
{
    const int i = (columnIndex.load (std::memory_order_relaxed) + 1) % numColumns;
    columns.inputPeak[i] = columnInputPeak;
    columns.outputPeak[i] = columnOutputPeak;
    // The output meter is fed after each chunk: this is its reading as of the previous one.
    columns.loudness[i] = (float) outputMeter.momentary();
    columnIndex.store (i, std::memory_order_release);
    columnInputPeak = columnOutputPeak = 0.0f;
    columnCount = 0;
}

double Engine::learnLoudness (const Chunk& chunk) noexcept
{
    const double chunkSeconds = chunk.length / sampleRate;
    const double seconds = learned.seconds.load (std::memory_order_relaxed) + chunkSeconds;
    learned.seconds.store (seconds, std::memory_order_relaxed);
    secondsHeard.store ((float) seconds);

    const double heard = learnMeter.integrated();
    const double restoredIn = restored.in;
    double result = heard;

    if (heard > lowestValidLoudness && restoredIn > lowestValidLoudness)
    {
        // Power average of the restored and the new measurement, weighted by listening time.
        const double sinceRestore = seconds - restored.seconds;
        const double restoredWeight = std::max (restored.seconds, 1.0);
        result = 10.0 * std::log10 ((dbToPower (heard) * sinceRestore + dbToPower (restoredIn) * restoredWeight) / (restoredWeight + sinceRestore));
    }
    else if (restoredIn > lowestValidLoudness)
    {
        result = restoredIn;
    }

    return result;
}

void Engine::measureLoss (const Chunk& chunk) noexcept
{
    const double restoredIn = restored.in;
    const double inputLufs = learnMeter.momentary();
    const double wetLufs = wetMeter.momentary();
    if (! (inputLufs > -60.0 && wetLufs > -60.0))
        return;

    const double meanGain = gainSum / chunk.length;
    const double gainDbOfChunk = meanGain > 1.0e-10 ? 20.0 * std::log10 (meanGain) : NoLoudness;

    const double wetRatio = dbToPower (-(inputLufs + gainDbOfChunk - wetLufs)); // wet over gained input
    const double weight = dbToPower (inputLufs);                                // louder passages count more
    const double q = std::exp (-chunk.length / (lossMemorySeconds * sampleRate));
    lossNumerator = wetRatio * weight + q * lossNumerator;
    lossDenominator = weight + q * lossDenominator;
    lossSeconds += chunk.length / sampleRate;

    // A restored loss stands until the new measurement has had time to settle.
    if (! (restoredIn > lowestValidLoudness) || lossSeconds > lossSettleSeconds)
        learned.loss.store (std::clamp (-10.0 * std::log10 (lossNumerator / lossDenominator), 0.0, maxLossDb),
                            std::memory_order_relaxed);
}

void Engine::publish() noexcept
{
    inputShortTerm.store ((float) inputMeter.shortTerm());
    outputShortTerm.store ((float) outputMeter.shortTerm());
    outputIntegrated.store ((float) outputMeter.integrated());
    truePeakMax.store ((float) truePeakMeter.holdDb());
}

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

namespace plenth
{

/** The value every loudness and level carries when there is no measurement. */
constexpr double NoLoudness = -200.0;

/** A loudness (LUFS) counts as measured or learned only above this. */
constexpr double lowestValidLoudness = -69.0;

//==============================================================================
/** One loudness-target preset. */
struct Seed
{
    const char* name;
    const char* description;
    double lufs;
};

/** The three presets, in the order of the Seed parameter's choices. Any thread. */
const std::vector<Seed>& seeds();

/** The parameter snapshot for one call of Engine::process. */
struct Params
{
    float water = 0.0f; // Water percent / 100, 0 to 1.3
    int seed = 0;       // index into seeds()
    float sun = 0.0f;   // Sun percent / 100, -1 (darker) to +1 (brighter)
    bool listen = true; // true = After, false = Before
};

/** What the engine knows about the track. */
struct Learned
{
    double in = NoLoudness;  // integrated loudness of the track, LUFS
    double pre = NoLoudness; // follows `in` whenever it is committed
    double loss = 0.0;       // loudness the dynamics stages take away, dB (0..20)
    double seconds = 0.0;    // seconds of audible audio heard
};

/** Learned values that the audio thread writes while the message thread reads them:
    each field is read and written whole, without a lock (relaxed ordering). */
struct SharedLearned
{
    std::atomic<double> in { NoLoudness };
    std::atomic<double> pre { NoLoudness };
    std::atomic<double> loss { 0.0 };
    std::atomic<double> seconds { 0.0 };

    /** Reads all four fields; they need not come from the same moment. Any thread. */
    Learned load() const noexcept;
    /** Writes all four fields. Audio thread. */
    void store (const Learned& l) noexcept;
};

//==============================================================================
/** Biquad coefficients, normalised to a0 = 1. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** Magnitude response in dB at frequencyHz. */
    double magnitudeDb (double frequencyHz, double sampleRate) const noexcept;
};

/** Vectors of a number of doubles (and as many floats and 64-bit integers) in GCC and Clang
    vector extensions. Each lane computes exactly what the same scalar code computes: lanes
    only share the instructions. Four and eight lanes are for AVX2 and AVX-512 code. */
template <int lanes>
struct Vectors;
template <>
struct Vectors<2>
{
    using Double = double __attribute__ ((vector_size (16)));
    using Float = float __attribute__ ((vector_size (8)));
    using Bits = std::int64_t __attribute__ ((vector_size (16)));
};
template <>
struct Vectors<4>
{
    using Double = double __attribute__ ((vector_size (32)));
    using Float = float __attribute__ ((vector_size (16)));
    using Bits = std::int64_t __attribute__ ((vector_size (32)));
};
template <>
struct Vectors<8>
{
    using Double = double __attribute__ ((vector_size (64)));
    using Float = float __attribute__ ((vector_size (32)));
    using Bits = std::int64_t __attribute__ ((vector_size (64)));
};

/** Two doubles in one vector register: a stereo sample. */
using Double2 = Vectors<2>::Double;

/** e^x of each lane to within one unit in the last place (the classic fdlibm reduction by
    ln 2 and rational approximation), without a library call. x is clamped to -708 .. 709. */
template <typename Double>
[[gnu::always_inline]] inline Double expLanes (Double x) noexcept
{
    using Bits = typename Vectors<(int) (sizeof (Double) / sizeof (double))>::Bits;

    // x = k ln2 + r with |r| <= ln2 / 2, then e^r from a rational form with a degree-5
    // polynomial in r^2; ln2 is split so that k * ln2Hi is exact.
    constexpr double ln2Hi = 6.93147180369123816490e-01, ln2Lo = 1.90821492927058770002e-10;
    constexpr double invLn2 = 1.44269504088896338700e+00;
    constexpr double p1 = 1.66666666666666019037e-01, p2 = -2.77777777770155933842e-03,
                     p3 = 6.61375632143793436117e-05, p4 = -1.65339022054652515390e-06,
                     p5 = 4.13813679705723846039e-08;
    // Added to a number under 2^51, it leaves that number rounded to an integer in the low
    // bits of its representation.
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52

    x = x < -708.0 ? -708.0 + Double {} : x;
    x = x > 709.0 ? 709.0 + Double {} : x;

    const Double shifted = x * invLn2 + shifter;
    const Double k = shifted - shifter;
    const Double hi = x - k * ln2Hi;
    const Double lo = k * ln2Lo;
    const Double r = hi - lo;
    const Double rr = r * r;
    const Double c = r - rr * (p1 + rr * (p2 + rr * (p3 + rr * (p4 + rr * p5))));
    const Double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);

    const Bits exponent = (std::bit_cast<Bits> (shifted) - std::bit_cast<std::int64_t> (shifter) + 1023) << 52;
    return y * std::bit_cast<Double> (exponent); // y * 2^k
}

/** tanh of each lane in double precision, from one exponential. */
template <typename Double>
[[gnu::always_inline]] inline Double tanhLanes (Double v) noexcept
{
    // Near zero the series avoids the cancellation in e - 1; far out tanh is 1 to double
    // precision.
    const Double magnitude = v < 0.0 ? -v : v;
    const Double series = v - v * v * v / 3.0 + 2.0 * v * v * v * v * v / 15.0;
    const Double e = expLanes (2.0 * v);
    const Double ratio = (e - 1.0) / (e + 1.0);
    const Double one = v > 0.0 ? 1.0 + Double {} : -1.0 + Double {};
    return magnitude < 1.0e-3 ? series : (magnitude > 20.0 ? one : ratio);
}

/** The most doubles per vector this processor computes with: 8 with AVX-512, 4 with AVX2,
    otherwise 2. */
int widestLanes() noexcept;

/** Applies the compressor's gains (reductionDb, in dB, or null for none) and the tanh
    saturation (amount 0 to 1) to numSamples of both channels in place, in vectors of `lanes`
    doubles (2, or up to widestLanes()); every width gives the same result bit for bit. */
void compressAndSaturate (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount, int lanes) noexcept;

/** Two channels through one biquad: transposed direct form II in double precision, the
    channels in the two lanes of a vector. */
class StereoBiquad
{
public:
    void setCoefficients (const BiquadCoefficients& newCoefficients) noexcept
    {
        c = newCoefficients;
        b0 = c.b0 + Double2 {};
        b1 = c.b1 + Double2 {};
        b2 = c.b2 + Double2 {};
        a1 = c.a1 + Double2 {};
        a2 = c.a2 + Double2 {};
    }
    const BiquadCoefficients& coefficients() const noexcept { return c; }

    /** Filters one sample of each channel. */
    Double2 process (Double2 x) noexcept
    {
        const Double2 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = Double2 {}; }

    Double2 z1 {}, z2 {};

private:
    BiquadCoefficients c;
    // the coefficients again, one copy per lane
    Double2 b0 = { 1.0, 1.0 }, b1 {}, b2 {}, a1 {}, a2 {};
};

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

    /** Designs the K-weighting for sampleRate and clears everything. Not while feeding. */
    void prepare (double sampleRate, int numChannels) noexcept;
    /** Starts a new measurement with the same settings. */
    void reset() noexcept;
    /** Feeds numSamples of the first min(numChannels, prepared channels) channels. */
    void process (const float* const* channelData, int numChannels, int numSamples) noexcept;
    /** The same as a.process (dataA, ...) and b.process (dataB, ...), only faster. */
    static void processPair (LoudnessMeter& a, const float* const* dataA, LoudnessMeter& b, const float* const* dataB,
                             int numChannels, int numSamples) noexcept;

    /** Gated integrated loudness since the last reset, LUFS, or NoLoudness. */
    double integrated() const noexcept;
    /** Loudness of the last 30 complete blocks (3 s), LUFS, or NoLoudness. */
    double shortTerm() const noexcept;
    /** Loudness of the last 4 complete blocks (400 ms), LUFS, or NoLoudness. */
    double momentary() const noexcept;

    const BiquadCoefficients& shelfSection() const noexcept { return shelf.coefficients(); }
    const BiquadCoefficients& highPassSection() const noexcept { return highPass.coefficients(); }

private:
    template <size_t numMeters>
    struct Run;
    void finishBlock() noexcept;
    double gatedLoudness() const noexcept;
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
    double histogramEnergy[histogramBins] {};
    std::int32_t histogramCount[histogramBins] {};

    // the gated loudness changes only when a block enters the histogram
    mutable double integratedCache = NoLoudness;
    mutable bool isIntegratedCurrent = true;
};

//==============================================================================
/** The 4x true-peak interpolation table: three fractional-delay phases (0.25, 0.5 and 0.75
    of a sample after w3) of eight taps each. Built once, thread-safely, on first use. */
using TruePeakTaps = std::array<std::array<float, 8>, 3>;
const TruePeakTaps& tpTaps() noexcept;

/** Peak of the segment from w[3] to w[4]: the largest of |w3| and the three interpolated
    values. Product and Sum choose the precision the caller's measurement is defined in. */
template <typename Product, typename Sum, typename Sample>
inline Sum segmentPeak (const TruePeakTaps& taps, const Sample* w) noexcept
{
    Sum peak = std::abs (static_cast<Sum> (w[3]));
    for (const auto& phase : taps)
    {
        Sum y = 0;
        for (int j = 0; j < 8; ++j)
            y += static_cast<Sum> (static_cast<Product> (phase[(size_t) j]) * static_cast<Product> (w[j]));
        peak = std::max (peak, std::abs (y));
    }
    return peak;
}

/** A run of new samples of two channels with the seven before it, and for each new sample
    a bound on the peak of the segment that starts four samples before it (its w3): the
    window's largest sample times the phases' largest summed tap magnitude. No interpolated
    value exceeds the bound, so callers interpolate only the segments whose bound passes the
    level they care about (a ceiling, a hold). The bounds of a run are found together, which
    the compiler vectorises. T is the precision the measurement is defined in. */
template <typename T>
class TruePeakWindow
{
public:
    static constexpr int maxRun = 64;

    TruePeakWindow() noexcept
    {
        double largestGain = 1.0; // |w3| itself
        for (const auto& phase : tpTaps())
        {
            double gain = 0.0;
            for (float tap : phase)
                gain += std::abs ((double) tap);
            largestGain = std::max (largestGain, gain);
        }
        // with room for the rounding of eight products and their sum
        boundGain = static_cast<T> (largestGain * (1.0 + 1.0e-5));
    }

    void reset() noexcept
    {
        std::fill (std::begin (left), std::end (left), 0.0f);
        std::fill (std::begin (right), std::end (right), 0.0f);
        runLength = 0;
    }

    /** Takes n (1 to maxRun) new samples of each channel; a null channel is silence. */
    void take (const float* newLeft, const float* newRight, int n) noexcept
    {
        // the last seven samples of the previous run move to the front
        std::copy (left + runLength, left + runLength + history, left);
        std::copy (right + runLength, right + runLength + history, right);
        runLength = n;
        std::copy (newLeft, newLeft + n, left + history);
        if (newRight != nullptr)
            std::copy (newRight, newRight + n, right + history);
        else
            std::fill (right + history, right + history + n, 0.0f);

        T largest[history + maxRun];
        for (int k = 0; k < history + n; ++k)
            largest[k] = std::max (std::abs (static_cast<T> (left[k])), std::abs (static_cast<T> (right[k])));
        for (int i = 0; i < n; ++i)
        {
            T m = largest[i];
            for (int j = 1; j <= history; ++j)
                m = std::max (m, largest[i + j]);
            bounds[i] = m * boundGain;
        }
    }

    /** No value of new sample i's segment exceeds this. */
    T bound (int i) const noexcept { return bounds[i]; }

    /** The peak of new sample i's segment over both channels. */
    T peak (int i) const noexcept
    {
        return std::max (segmentPeak<T, T> (tpTaps(), left + i), segmentPeak<T, T> (tpTaps(), right + i));
    }

private:
    static constexpr int history = 7;
    float left[history + maxRun] {}, right[history + maxRun] {};
    T bounds[maxRun] {};
    T boundGain = 1;
    int runLength = 0;
};

/** True-peak level in dBTP of samples start .. start+num-1 (num < 0: to the end) of all
    channels, or NoLoudness. Any thread. */
double truePeakDb (const juce::AudioBuffer<float>& buffer, int start, int num);

/** Integrated loudness of the whole buffer in LUFS, or NoLoudness. Any thread. */
double integratedLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate);

//==============================================================================
/** The tone stage: a fourth-order 22 Hz high-pass, a 300 Hz mud cut and low and high
    shelves that Sun tilts, all scaled by Water. Five sections per channel. */
class Tone
{
public:
    static constexpr int numSections = 5;

    void prepare (double sampleRate) noexcept;
    /** Clears the filter states and forces the next update to redesign. */
    void reset() noexcept;
    /** Redesigns when water (0..1) or sun (-1..1) moved by 0.002 or more. Audio thread. */
    void update (float water, float sun) noexcept;

    /** Filters one sample of each channel. */
    Double2 process (Double2 x) noexcept
    {
        for (auto& section : sections)
            x = section.process (x);
        return x;
    }

    /** Both channels always share the coefficients. */
    const BiquadCoefficients& section (int index) const noexcept { return sections[(size_t) index].coefficients(); }
    /** Corner of the high shelf, clamped below Nyquist for low sample rates. */
    double highShelfHz() const noexcept;

private:
    void design (double water, double sun) noexcept;

    double sampleRate = 48000.0;
    std::array<StereoBiquad, numSections> sections {};
    float lastToneWater = -1.0f, lastToneSun = -9.0f; // values no control takes
};

//==============================================================================
/** Soft-knee feed-forward compressor, linked over both channels, with a threshold the
    caller sets per chunk. */
class Compressor
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Sets the threshold (LUFS) and the fraction of the overshoot removed, per chunk. */
    void setThreshold (double referenceLufs, double slope) noexcept;
    /** Follows this sample pair; returns the gain reduction in dB it calls for. */
    double track (float y0, float y1) noexcept;

private:
    static constexpr double kneeHalfWidthDb = 4.0;
    static constexpr double levelOffsetDb = 3.0; // a sine's mean square sits 3 dB under its peak

    // coefficients
    double attack = 0.0, release = 0.0, envelopeCoefficient = 0.0;
    double referenceLufs = 0.0, slope = 0.0, kneeStartPower = 0.0;
    // running state
    double envelope = 0.0, reduction = 0.0;
};

//==============================================================================
/** True-peak lookahead limiter with a ceiling of 0.89. Each sample's gain is the smallest
    any inter-sample segment in the lookahead window needs, released over 80 ms and smoothed
    by a moving average as long as the lookahead, so the gain has arrived when the loud
    sample leaves the delay line. Output is delayed by lookahead + 3 samples. */
class TruePeakLimiter
{
public:
    static constexpr float ceiling = 0.89f;

    /** lookaheadSamples is at least 8. Allocates. */
    void prepare (double sampleRate, int lookaheadSamples);
    /** Clears the history. startCount lets a test begin the sample counter anywhere. */
    void reset (std::int64_t startCount = 0) noexcept;
    /** One stereo sample in, the delayed, limited stereo sample out. */
    void process (float y0, float y1, float& wet0, float& wet1) noexcept;
    /** Limits numSamples of both channels in place; the same as one sample at a time. */
    void process (float* ch0, float* ch1, int numSamples) noexcept;

    int getLatencySamples() const noexcept { return lookahead + 3; }
    float currentGain() const noexcept { return limiterGain; }

private:
    void processRun (float* ch0, float* ch1, int n) noexcept;

    // configuration and coefficients
    int lookahead = 72;
    int delayLength = 80; // lookahead + 8
    float limiterRelease = 0.0f;

    // running state
    float limiterGain = 1.0f;
    std::int64_t sampleCount = 0;
    TruePeakWindow<float> window;
    std::vector<float> delay0, delay1;
    int delayIndex = 0;
    std::vector<float> queueNeed;        // minimum queue: needs strictly increasing head to tail
    std::vector<std::int64_t> queueTime; // segment start of each queued need
    int queueHead = 0, queueTail = 0;
    std::vector<float> box; // the last `lookahead` gains, for the moving average
    int boxIndex = 0;
    double boxSum = 0.0;
};

//==============================================================================
/** Hold of the output's four-point true peak. */
class TruePeakMeter
{
public:
    void reset() noexcept;
    void clearHold() noexcept { hold = 0.0f; }
    void process (const float* const* channelData, int numChannels, int numSamples) noexcept;
    /** Highest true peak since clearHold, dBTP, or NoLoudness. */
    double holdDb() const noexcept;

private:
    TruePeakWindow<double> window;
    float hold = 0.0f;
};

//==============================================================================
/** The mastering engine: learns the track's loudness and masters each block in place
    towards the seed's target, publishing meters and display columns for the editor. */
class Engine
{
public:
    static constexpr int numColumns = 512;

    Engine();

    /** Sizes everything for the stream, then resets. Allocates: not on the audio thread. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels);
    /** Clears the signal path; keeps the meters, the smoothed controls and what was learned. */
    void reset() noexcept;
    /** Restarts learning from l. Audio thread. */
    void restore (const Learned& l) noexcept;
    /** Clears everything learned. Audio thread. */
    void forget() noexcept;

    /** The target loudness for p in LUFS, or NoLoudness while nothing is learned. Any thread. */
    double targetLufs (const Params& p) const noexcept;
    /** Redesigns the tone filters for smoothed water (0..1) and sun (-1..1) when they moved. */
    void updateTone (float water, float sun) noexcept { tone.update (water, sun); }

    /** Measures, learns and masters the buffer in place. Audio thread, after prepare. */
    void process (juce::AudioBuffer<float>& buffer, const Params& params, bool learn) noexcept;

    /** The delay of the output behind the input, in samples. */
    int getLatencySamples() const noexcept { return limiter.getLatencySamples(); }
    /** The longest run of samples processed as one step. */
    int chunkLength() const noexcept { return scratch.getNumSamples() / 2; }
    /** Make-up gain in dB after the slew limit. */
    double makeUpGainDb() const noexcept { return gainDb; }
    float saturationAmount() const noexcept { return saturation; }
    /** The compressor's ratio as of the last chunk (1.6:1 at 100 % Water, 2.6:1 at 130 %). */
    double compressionRatio() const noexcept { return 1.0 / (1.0 - compressorSlope); }

    // Read by the processor and the editor
    SharedLearned learned;
    std::atomic<float> inputShortTerm { (float) NoLoudness };
    std::atomic<float> outputShortTerm { (float) NoLoudness };
    std::atomic<float> outputIntegrated { (float) NoLoudness };
    std::atomic<float> truePeakMax { (float) NoLoudness };
    std::atomic<float> secondsHeard { 0.0f };
    std::atomic<bool> resetMeters { false };

    /** Display columns, one every 40 ms: sample peaks in and out and the output's momentary
        loudness. columnIndex (the newest) is stored with release ordering after the values. */
    struct Columns
    {
        float inputPeak[numColumns] {};
        float outputPeak[numColumns] {};
        float loudness[numColumns] {};
    };
    Columns columns;
    std::atomic<int> columnIndex { 0 };

    int lookahead = 72; // limiter lookahead in samples

private:
    struct Chunk
    {
        float* ch0;
        float* ch1; // ch0 again for a mono buffer
        int used;   // channels measured and written
        int length;
    };

    void processChunk (const Chunk& chunk, const Params& params, bool learn) noexcept;
    bool isActive (const Chunk& chunk, bool learn) const noexcept;
    void updateControls (const Chunk& chunk, const Params& params) noexcept;
    void runChain (const Chunk& chunk) noexcept;
    void shapeWet (const Chunk& chunk, float* wet0, float* wet1) noexcept;
    void mixOutput (const Chunk& chunk, const float* wet0, const float* wet1) noexcept;
    /** Adds the chunk to the time heard; returns the loudness heard, blended with what was restored. */
    double learnLoudness (const Chunk& chunk) noexcept;
    void measureLoss (const Chunk& chunk) noexcept;
    void finishColumn() noexcept;
    void publish() noexcept;
    void clearLearning() noexcept;

    // configuration set by prepare
    double sampleRate = 48000.0;
    int channels = 2;
    int columnHop = 1920;
    int lanes = 2; // vector width of the saturation
    float gainSmoothing = 0.0f, mixSmoothing = 0.0f;

    // processing stages
    Tone tone;
    Compressor compressor;
    TruePeakLimiter limiter;
    TruePeakMeter truePeakMeter;
    LoudnessMeter inputMeter, outputMeter, learnMeter, wetMeter; // learnMeter also gives the loss's input loudness

    // smoothed controls, kept across reset
    float mix = 0.0f, waterSmooth = 0.0f, gain = 1.0f, saturation = 0.0f, overSmooth = 0.0f;
    double gainDb = 0.0;

    // per-chunk control values
    float gainTarget = 1.0f, mixTarget = 0.0f;
    double compressorSlope = 0.0;
    bool isCompressing = false;
    double gainSum = 0.0;

    // running state
    std::vector<float> dry0, dry1; // the unprocessed input, delayed as much as the limiter
    int dryIndex = 0;
    float columnInputPeak = 0.0f, columnOutputPeak = 0.0f;
    int columnCount = 0;

    // learning
    Learned restored;
    bool restoreJump = false;
    double lossNumerator = 0.0, lossDenominator = 0.0, lossSeconds = 0.0;

    // scratch: the wet signal of the current chunk, and the compressor's reduction for each sample
    juce::AudioBuffer<float> scratch;
    std::vector<double> reductionDb;
};

} // namespace plenth

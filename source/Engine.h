// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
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

/** Two channels through one biquad: transposed direct form II in double precision, with
    the channels' states side by side so that the compiler runs both as one vector. */
struct StereoBiquad
{
    BiquadCoefficients c;
    double z1[2] {}, z2[2] {};

    /** Filters one sample of each channel in place. */
    void process (double (&x)[2]) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const double y = c.b0 * x[ch] + z1[ch];
            z1[ch] = c.b1 * x[ch] - c.a1 * y + z2[ch];
            z2[ch] = c.b2 * x[ch] - c.a2 * y;
            x[ch] = y;
        }
    }

    void clearState() noexcept
    {
        z1[0] = z1[1] = z2[0] = z2[1] = 0.0;
    }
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

    const BiquadCoefficients& shelfSection() const noexcept { return shelf.c; }
    const BiquadCoefficients& highPassSection() const noexcept { return highPass.c; }

private:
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

/** The segment peak of two channels at once, over the last eight samples pushed, in the
    precision T. The lanes hold channel 0's three phases and channel 1's three (for float,
    padded with two idle ones with zero taps to fill two vectors); each lane sums its
    products in tap order, exactly as segmentPeak does, and the compiler runs the lanes
    side by side. */
template <typename T>
class StereoSegmentPeak
{
public:
    StereoSegmentPeak() noexcept
    {
        double largestGain = 1.0; // |w3| itself
        for (size_t p = 0; p < 3; ++p)
        {
            double gain = 0.0;
            for (size_t j = 0; j < 8; ++j)
                gain += std::abs ((double) tpTaps()[p][j]);
            largestGain = std::max (largestGain, gain);
        }
        // with room for the rounding of eight products and their sum
        boundGain = static_cast<T> (largestGain * (1.0 + 1.0e-5));

        for (size_t j = 0; j < 8; ++j)
            for (size_t lane = 0; lane < 6; ++lane)
                taps[j].v[lane] = static_cast<T> (tpTaps()[lane % 3][j]);
    }

    void reset() noexcept
    {
        for (auto& slotLanes : window)
            std::fill (std::begin (slotLanes.v), std::end (slotLanes.v), T (0));
        oldest = 0;
    }

    /** Takes the newest sample of each channel; returns the peak of the segment that starts
        four samples before it (its w3). Where the segment cannot exceed threshold, it may
        return any value up to threshold instead: callers that only want peaks above a level
        (a ceiling, a hold) pass it and skip the interpolation for quieter stretches. */
    T push (T x0, T x1, T threshold = T (-1)) noexcept
    {
        // Whole vectors of one value each, stored twice from registers: a load that has to
        // gather pieces of several recent stores would stall the loop.
        Lanes in;
        for (size_t lane = 0; lane < numLanes; ++lane)
            in.v[lane] = lane < 3 ? x0 : x1;
        window[(size_t) oldest] = in;
        window[(size_t) oldest + 8] = in;
        oldest = (oldest + 1) & 7;

        const Lanes* w = window.data() + oldest;

        // No interpolated value exceeds the window's largest sample times the phase's summed
        // tap magnitudes.
        T largest[4] {};
        for (size_t j = 0; j < 8; ++j)
            for (size_t lane = 0; lane < 4; ++lane) // channel 0 in lanes 0 to 2, channel 1 in 3
                largest[lane] = std::max (largest[lane], std::abs (w[j].v[lane]));
        const T bound = std::max (largest[0], largest[3]) * boundGain;
        if (bound <= threshold)
            return bound;

        T sum[numLanes] {};
        for (size_t j = 0; j < 8; ++j)
            for (size_t lane = 0; lane < numLanes; ++lane)
                sum[lane] += taps[j].v[lane] * w[j].v[lane];

        T peak = std::max (std::abs (w[3].v[0]), std::abs (w[3].v[3]));
        for (T y : sum)
            peak = std::max (peak, std::abs (y));
        return peak;
    }

private:
    static constexpr size_t numLanes = sizeof (T) == 4 ? 8 : 6;
    struct alignas (16) Lanes
    {
        T v[numLanes] {};
    };
    std::array<Lanes, 8> taps {};
    T boundGain = 1;
    std::array<Lanes, 16> window {}; // each sample twice, so any eight in a row are contiguous
    int oldest = 0;                  // the slot the next sample goes to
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

    /** Filters one sample of each channel in place. */
    void process (double (&x)[2]) noexcept
    {
        for (auto& section : sections)
            section.process (x);
    }

    /** Both channels always share the coefficients. */
    const BiquadCoefficients& section (int index) const noexcept { return sections[(size_t) index].c; }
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
    /** Linear gain for this sample pair. */
    float process (float y0, float y1) noexcept;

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
    /** Limits numSamples of both channels in place. */
    void process (float* ch0, float* ch1, int numSamples) noexcept;

    int getLatencySamples() const noexcept { return lookahead + 3; }
    float currentGain() const noexcept { return limiterGain; }

private:
    // configuration and coefficients
    int lookahead = 72;
    int delayLength = 80; // lookahead + 8
    float limiterRelease = 0.0f;

    // running state
    float limiterGain = 1.0f;
    std::int64_t sampleCount = 0;
    StereoSegmentPeak<float> segmentPeaks;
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
    StereoSegmentPeak<double> history; // the last eight output samples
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

    // scratch: the wet signal of the current chunk
    juce::AudioBuffer<float> scratch;
};

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Compressor.h"
#include "LoudnessMeter.h"
#include "Params.h"
#include "Saturation.h"
#include "Tone.h"
#include "TruePeak.h"
#include "TruePeakLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace plenth
{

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
    /** The Before/After crossfade: 0 is Before, 1 After. */
    float currentMix() const noexcept { return mix; }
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
        loudness. columnIndex (the newest) is stored with release ordering after the values.
        The values are atomics read and written relaxed (plain loads and stores on the
        processors we build for): a reader that acquired columnIndex sees the columns up to it,
        and the ring's slot that the audio thread rewrites 512 columns later is no data race. */
    struct Columns
    {
        std::atomic<float> inputPeak[numColumns] {};
        std::atomic<float> outputPeak[numColumns] {};
        std::atomic<float> loudness[numColumns] {};
    };
    Columns columns;
    std::atomic<int> columnIndex { 0 };

    int lookahead = 0; // limiter lookahead in samples, from lookaheadSamples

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
    void runChain (const Chunk& chunk, const Params& params) noexcept;
    void shapeWet (const Chunk& chunk, float* wet0, float* wet1) noexcept;
    void mixOutput (const Chunk& chunk, const Params& params, const float* wet0, const float* wet1) noexcept;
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

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Compressor.h"
#include "DisplayFeed.h"
#include "FirstHearing.h"
#include "LossCurve.h"
#include "LoudnessMeter.h"
#include "Matching.h"
#include "Params.h"
#include "Saturation.h"
#include "Tone.h"
#include "TruePeak.h"
#include "TruePeakLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace plenth
{

//==============================================================================
/** The target loudness for p in LUFS, from the loudness learned, or NoLoudness while nothing
    is learned. Any thread. */
double targetLufs (const Learned& learned, const Params& p) noexcept;

//==============================================================================
/** The mastering engine: learns the track's loudness and masters each block in place
    towards the seed's target, publishing meters and display columns for the editor. */
class Engine
{
public:
    Engine();

    /** Sizes everything for the stream and starts it as a host (re)starts a plug-in: the
        signal path and the readouts afresh, the make-up at once where what was learned puts
        it, and learning going on from all that was learned before (the loudness of the blocks
        heard, the loss of each level). Allocates: not on the audio thread. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels);
    /** Prepares for the same programme going on at another rate or channel count (the next
        track of an album): as prepare, but the readouts, the make-up and the last blocks the
        loss is measured over go on as if the stream had. Allocates: not on the audio thread. */
    void continueIn (double sampleRate, int maxBlockSize, int numChannels);
    /** Clears the signal path; keeps the meters, the smoothed controls and what was learned. */
    void reset() noexcept;
    /** Restarts learning from l. Audio thread. */
    void restore (const Learned& l) noexcept;
    /** Clears everything learned. Audio thread. */
    void forget() noexcept;
    /** Restarts the output's integrated loudness, the short-term readouts and the true-peak
        hold ("RESET"); learning goes on. Audio thread. */
    void resetMeters() noexcept;

    /** Measures, learns and masters the buffer in place. Audio thread, after prepare. A part of
        the programme heard before (the host's playhead back over it, plenth-master's pass
        after its listening) teaches only what the stages take: counted again, its loudness
        would weigh twice against the parts heard once. */
    void process (juce::AudioBuffer<float>& buffer, const Params& params, bool learn, bool heardBefore = false) noexcept;
    /** Learns from the first frames of the buffer, played in blocks of blockSize (at most the
        prepared size) as process does. */
    void listen (juce::AudioBuffer<float>& buffer, int frames, const Params& params, int blockSize) noexcept;

    /** The delay of the output behind the input, in samples. */
    int getLatencySamples() const noexcept { return latency; }
    /** The limiter's ceiling, linear; the plug-in keeps the product's 0.89, plenth-master may
        set another. Kept by prepare, reset and forget. */
    void setLimiterCeiling (float linear) noexcept { limiter.setCeiling (linear); }
    /** The limiter's lookahead in samples, for the rate prepared. */
    int lookaheadSamples() const noexcept { return lookahead; }
    /** The Before/After crossfade: 0 is Before, 1 After. */
    float currentMix() const noexcept { return mix; }
    /** The longest run of samples processed as one step. */
    int chunkLength() const noexcept { return scratch.getNumSamples() / 2; }
    /** Make-up gain in dB after the slew limit. */
    double makeUpGainDb() const noexcept { return gainDb; }
    /** How far the master is held down while a part is heard for the first time, dB (0 or less). */
    double firstHearingHoldDb() const noexcept { return firstHearing.holdDb(); }
    float saturationAmount() const noexcept { return saturation; }
    /** How far Match turns After down against Before, in dB (negative: Before against After). */
    double matchOffsetDb() const noexcept { return matching.offsetDb(); }
    /** The level Match plays each side at now, in dB. */
    Matching::Aim matchLevelsDb() const noexcept { return matching.levelsDb(); }
    /** The highest true peaks of the track and of the master, in dBTP, over the parts learned
        from since the last forget or restore (NoLoudness: none yet): what a streaming service
        leaves room for when it turns a quiet track up. */
    double trackTruePeakDb() const noexcept { return trackPeaks.holdDb(); }
    double masterTruePeakDb() const noexcept { return masterPeaks.holdDb(); }
    /** The compressor's ratio as of the last chunk (1.6:1 at 100 % Water, 2.6:1 at its top). */
    double compressionRatio() const noexcept { return 1.0 / (1.0 - compressorSlope); }

    /** What was learned so far. The thread that runs the engine; others read display(). The
        loss is what the stages take from the whole programme heard since the last forget or
        restore (an album played as one included) at the make-up that lands it. */
    const Learned& learned() const noexcept { return learning; }
    /** What the window shows: columns, readouts and learned values. Read-only, any thread. */
    const DisplayFeed& display() const noexcept { return feed; }

private:
    struct Chunk
    {
        float* ch0;
        float* ch1; // ch0 again for a mono buffer
        int used;   // channels measured and written
        int length;
    };

    /** Sizes the signal path and the meters (clearing them) for the stream; learns nothing, forgets nothing. */
    void configure (double sampleRate, int maxBlockSize, int numChannels);
    void processInChunks (juce::AudioBuffer<float>& buffer, const Params& params, bool learn, bool heardBefore) noexcept;
    void processChunk (const Chunk& chunk, const Params& params, bool learn, bool heardBefore) noexcept;
    /** At the start of a step of the first hearing's grid: the controls, the make-up and Match's
        aim for the step. */
    void beginStep (const Params& params) noexcept;
    /** At its end: the learning, if the step was loud enough (kept until then), and the hold
        for the next one. */
    void finishStep (int used) noexcept;
    void updateControls (const Params& params) noexcept;
    void runChain (const Chunk& chunk, const Params& params, float* keptMix) noexcept;
    void shapeWet (const Chunk& chunk, float* wet0, float* wet1) noexcept;
    void mixOutput (const Chunk& chunk, const Params& params, const float* wet0, const float* wet1, float* keptMix) noexcept;
    /** Adds a step's samples to the time heard; returns the loudness heard, blended with what
        was restored (unchanged for a part heard before). */
    double learnLoudness (int samples, bool heardBefore) noexcept;
    /** Adds the step's make-up to that of the learning meter's current block; true once a
        block is finished and the last four were all followed: the momentary loudness's span. */
    bool followGainOverBlocks (int samples) noexcept;
    /** Learns what the stages took from the 400 ms just measured, and the loss at the make-up
        that lands the programme heard. */
    void measureLoss() noexcept;
    /** The loudness After is above Before, in dB, as Match takes it, once something is learned. */
    double masterOverTrackDb() const noexcept;
    /** The level Match aims each side at for params. */
    Matching::Aim matchAim (const Params& params) const noexcept;
    /** The step's input and master, learned from, to the highest true peaks. */
    void followTruePeaks (int used) noexcept;
    void finishColumn() noexcept;
    void publish() noexcept;
    void clearLearning() noexcept;

    // configuration set by prepare
    double sampleRate = 48000.0;
    int lookahead = 0; // the limiter's, in samples
    int latency = 0;   // the whole wet path's, and so the dry path's, in samples
    int channels = 2;
    int columnHop = 1920;
    int lanes = 2; // vector width of the saturation
    float gainSmoothing = 0.0f, mixSmoothing = 0.0f;

    // processing stages
    Tone tone;
    Compressor compressor;
    Saturation saturator;
    TruePeakLimiter limiter;
    TruePeakMeter truePeakMeter;
    TruePeakMeter trackPeaks, masterPeaks; // over the steps learned from, which follow on while peaksFollowOn
    bool peaksFollowOn = false;
    LoudnessMeter inputMeter, outputMeter, learnMeter, wetMeter; // learnMeter also gives the loss's input loudness

    // smoothed controls, kept across reset
    float mix = 0.0f, waterSmooth = 0.0f, gain = 1.0f, saturation = 0.0f, overSmooth = 0.0f;
    double gainDb = 0.0;

    // per-chunk control values
    float gainTarget = 1.0f, mixTarget = 0.0f;
    double compressorSlope = 0.0;
    float sunOfChunk = 0.0f;
    bool isCompressing = false;

    // running state
    std::vector<float> dry0, dry1; // the unprocessed input, delayed as much as the limiter
    int dryIndex = 0;
    bool isStreamStart = true; // nothing processed since reset: both delay lines are silent
    float columnInputPeak = 0.0f, columnOutputPeak = 0.0f;
    int columnCount = 0;

    // learning
    Learned learning, restored;
    bool restoreJump = false;
    LossCurve lossCurve;
    double lossSeconds = 0.0; // the loss measured since the last restore, in seconds of blocks
    double chunkTargetLufs = NoLoudness;
    // the make-up's power gain over the learning meter's last 100 ms blocks, for the loss of the
    // 400 ms the meters' momentary loudness spans
    static constexpr int gainBlocks = 4;
    double blockGainPower[gainBlocks] {};
    double gainPowerSum = 0.0, gainSamples = 0.0;
    std::int64_t blocksLearned = 0;
    int blocksInStep = 0; // consecutive blocks whose make-up is known

    // the first hearing's grid of steps: the controls as the step started; whether all of it is
    // learned from and a part heard for the first time, and any of it a part heard before; its
    // input, its wet signal and the make-up over it, kept for the learning until it is whole
    FirstHearing firstHearing;
    Params stepParams;
    bool stepLearns = true, stepHearsFirst = true, stepHeardBefore = false;
    double stepInputEnergy = 0.0, stepGainSum = 0.0;
    juce::AudioBuffer<float> stepInput, stepWet;

    Matching matching;

    // scratch: the wet signal of the current chunk and the compressor's reduction for each sample
    juce::AudioBuffer<float> scratch;
    std::vector<double> reductionDb;

    DisplayFeed feed;
};

} // namespace plenth

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine.h"
#include "DamagedSamples.h"
#include "DelayLine.h"
#include "StreamingServices.h"
#include "VectorMaths.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace plenth
{

//==============================================================================
Engine::Engine()
{
    // Until prepare, the scalar settings of a 48 kHz stereo stream.
    lookahead = limiterLookaheadSamples (sampleRate);
    latency = latencySamples (sampleRate);
    columnHop = (int) std::lround (voicing::columnSeconds * sampleRate);
}

void Engine::prepare (double newSampleRate, int maxBlockSize, int numChannels)
{
    // configuring clears the meters' blocks
    const LoudnessMeter heard = learnMeter;
    configure (newSampleRate, maxBlockSize, numChannels);
    firstHearing.prepare (sampleRate, channels, lookahead);
    reset();
    learnMeter.includeBlocksOf (heard);
    truePeakMeter.clearHold();
    restoreJump = true;
    publish();
}

void Engine::continueIn (double newSampleRate, int maxBlockSize, int numChannels)
{
    // configuring clears the meters' blocks and the make-up followed over them
    const LoudnessMeter heard = learnMeter, wet = wetMeter;
    const auto followedGain = std::make_tuple (blocksLearned, blocksInStep, gainPowerSum, gainSamples);
    configure (newSampleRate, maxBlockSize, numChannels);
    reset();
    learnMeter.continueFrom (heard);
    wetMeter.continueFrom (wet);
    firstHearing.continueIn (sampleRate, channels, lookahead, wetMeter.blocksMeasured());
    std::tie (blocksLearned, blocksInStep, gainPowerSum, gainSamples) = followedGain;
    publish();
}

void Engine::configure (double newSampleRate, int maxBlockSize, int numChannels)
{
    // The tables the audio thread reads are built here, where allocating is allowed.
    tpFolded();
    tpLargestGain();

    sampleRate = newSampleRate;
    channels = numChannels < 2 ? 1 : 2;
    lookahead = limiterLookaheadSamples (sampleRate);
    latency = latencySamples (sampleRate);

    tone.prepare (sampleRate);
    compressor.prepare (sampleRate);
    limiter.prepare (sampleRate, lookahead);
    gainSmoothing = std::exp (-1.0f / (float) (sampleRate * voicing::gainSmoothingSeconds));
    mixSmoothing = std::exp (-1.0f / (float) (sampleRate * voicing::mixSmoothingSeconds));

    dry0.assign ((size_t) delayLineLength (latency), 0.0f);
    dry1.assign ((size_t) delayLineLength (latency), 0.0f);

    const int scratchLength = 2 * std::max (maxBlockSize, 64) + 4;
    if (scratch.getNumSamples() != scratchLength || scratch.getNumChannels() != 2)
        scratch.setSize (2, scratchLength);
    reductionDb.assign ((size_t) chunkLength(), 0.0);
    const int stepLength = FirstHearing::stepLengthFor (sampleRate);
    stepInput.setSize (2, stepLength);
    stepWet.setSize (2, stepLength);
    lanes = widestLanes();
    saturator.prepare (sampleRate, chunkLength());
    matching.prepare (sampleRate, chunkLength());

    for (auto* meter : { &inputMeter, &outputMeter, &learnMeter, &wetMeter })
        meter->prepare (sampleRate, channels);
    blocksLearned = blocksInStep = 0; // the meters count their blocks afresh
    gainPowerSum = gainSamples = 0.0;

    columnHop = std::max ((int) std::lround (voicing::columnSeconds * sampleRate), 1);
}

void Engine::reset() noexcept
{
    tone.reset();
    compressor.reset();
    saturator.reset();
    limiter.reset();
    truePeakMeter.reset();
    std::fill (dry0.begin(), dry0.end(), 0.0f);
    std::fill (dry1.begin(), dry1.end(), 0.0f);
    dryIndex = 0;
    columnInputPeak = columnOutputPeak = 0.0f;
    columnCount = 0;
    firstHearing.reset();
    peaksFollowOn = false; // the signal path starts afresh
    stepLearns = stepHearsFirst = true;
    stepHeardBefore = false;
    stepInputEnergy = stepGainSum = 0.0;
    isStreamStart = true;
}

//==============================================================================
void Engine::process (juce::AudioBuffer<float>& buffer, const Params& params, bool learn, bool heardBefore) noexcept
{
    processInChunks (buffer, params, learn, heardBefore);
}

void Engine::listen (juce::AudioBuffer<float>& buffer, int frames, const Params& params, int blockSize) noexcept
{
    for (int start = 0; start < frames; start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, std::min (blockSize, frames - start));
        processInChunks (block, params, true, false);
    }
}

void Engine::processInChunks (juce::AudioBuffer<float>& buffer, const Params& params, bool learn, bool heardBefore) noexcept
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
        // a chunk never runs past the end of the first hearing's step
        const int n = std::min ({ maxChunk, numSamples - start, firstHearing.stepLength() - firstHearing.positionInStep() });
        // getWritePointer also marks the buffer as holding signal
        const Chunk chunk { buffer.getWritePointer (0, start), buffer.getWritePointer (secondChannel, start), used, n };
        processChunk (chunk, params, learn, heardBefore);
        start += n;
    }
}

void Engine::processChunk (const Chunk& chunk, const Params& params, bool learn, bool heardBefore) noexcept
{
    // NaN and infinity would stick in every recursive filter and meter for good, and a few
    // huge samples would be learned as a loud track: damage is silence from here on, in the
    // output too.
    silenceDamagedSamples (chunk.ch0, chunk.length);
    if (chunk.ch1 != chunk.ch0)
        silenceDamagedSamples (chunk.ch1, chunk.length);

    // Everything that is decided rather than computed sample by sample is decided once a step,
    // from the controls as the step starts: the host's blocks, however they fall, give the same
    // master.
    const int at = firstHearing.positionInStep();
    if (at == 0)
        beginStep (params);
    stepLearns = stepLearns && learn;
    stepHeardBefore = stepHeardBefore || heardBefore;
    // A restored project's make-up rests on what was learned of the whole track: not held.
    stepHearsFirst = stepHearsFirst && learn && ! heardBefore && ! params.bypassed && ! (restored.in > lowestValidLoudness);

    // the input, kept for the learning until the step is whole; a mono chunk's one channel counts as both
    stepInput.copyFrom (0, at, chunk.ch0, chunk.length);
    stepInput.copyFrom (1, at, chunk.ch1, chunk.length);
    stepInputEnergy += sumOfSquares (chunk.ch0, chunk.used > 1 ? chunk.ch1 : chunk.ch0, chunk.length);

    float* const keptMix = matching.crossfadeFor (stepParams.match, params.bypassed);
    runChain (chunk, params, keptMix); // the buffer now holds the output, scratch the wet signal

    // Meters that take a chunk together are fed as a pair, which is faster and the same.
    const float* input[2] = { stepInput.getReadPointer (0, at), stepInput.getReadPointer (1, at) };
    const float* output[2] = { chunk.ch0, chunk.ch1 };
    LoudnessMeter::processPair (inputMeter, input, outputMeter, output, chunk.used, chunk.length);
    stepWet.copyFrom (0, at, scratch, 0, 0, chunk.length);
    stepWet.copyFrom (1, at, scratch, 1, 0, chunk.length);
    firstHearing.follow (scratch.getReadPointer (0), scratch.getReadPointer (1), chunk.length);

    truePeakMeter.process (output, chunk.used, chunk.length);
    matching.process (chunk.ch0, chunk.ch1, chunk.used > 1, chunk.length, at, limiter.getCeiling());
    if (firstHearing.positionInStep() == 0)
        finishStep (chunk.used);
    publish();
}

void Engine::beginStep (const Params& params) noexcept
{
    stepParams = params;
    updateControls (params);
    matching.beginStep (matchAim (params), isStreamStart, firstHearing.stepLength());
    isStreamStart = false;
}

void Engine::finishStep (int used) noexcept
{
    const int n = firstHearing.stepLength();
    const double meanSquare = stepInputEnergy / (2.0 * n);
    const bool loudEnough = meanSquare > voicing::activityThreshold;
    const bool learned = stepLearns && loudEnough;

    // The input and the wet signal are measured on the same steps, so their blocks stay in step.
    if (learned)
    {
        learnMeter.setCountsBlocks (! stepHeardBefore);
        const float* input[2] = { stepInput.getReadPointer (0), stepInput.getReadPointer (1) };
        const float* wet[2] = { stepWet.getReadPointer (0), stepWet.getReadPointer (1) };
        LoudnessMeter::processPair (learnMeter, input, wetMeter, wet, used, n);
        followTruePeaks (used);
        const double loudness = learnLoudness (n, stepHeardBefore);
        const bool isBlockMeasured = followGainOverBlocks (n);
        if (loudness > lowestValidLoudness)
        {
            learning.in = loudness;
            if (isBlockMeasured)
                measureLoss();
        }
    }

    peaksFollowOn = learned;
    using Step = FirstHearing::Step;
    firstHearing.decide (! stepHearsFirst ? Step::letsGo : loudEnough ? Step::learned
                                                                      : Step::quiet,
                         chunkTargetLufs, wetMeter, learned);
    stepLearns = stepHearsFirst = true;
    stepHeardBefore = false;
    stepInputEnergy = stepGainSum = 0.0;
}

double Engine::masterOverTrackDb() const noexcept
{
    // The loss is what the stages take from the whole programme at the make-up that lands it:
    // the master stands above the track by the make-up less that loss, and less the hold of a
    // first hearing.
    return gainDb - learning.loss + firstHearing.holdDb();
}

Matching::Aim Engine::matchAim (const Params& params) const noexcept
{
    if (! (params.match && learning.in > lowestValidLoudness))
        return {};
    const double overDb = masterOverTrackDb();
    if (params.matchWay == MatchWay::equallyLoud)
        return { std::min (overDb, 0.0), -std::max (overDb, 0.0) };
    // each as the service plays it: the track at its loudness, the master where Match takes it
    // to stand above the track
    const auto& service = streamingServiceAt (params.streamingService);
    return { streamingGainDb (service, learning.in, trackPeaks.holdDb()), streamingGainDb (service, learning.in + overDb, masterPeaks.holdDb()) };
}

void Engine::followTruePeaks (int used) noexcept
{
    // a step after one not learned from does not follow on from it
    if (! peaksFollowOn)
    {
        trackPeaks.clearWindow();
        masterPeaks.clearWindow();
    }
    const int n = firstHearing.stepLength();
    const float* input[2] = { stepInput.getReadPointer (0), stepInput.getReadPointer (1) };
    const float* wet[2] = { stepWet.getReadPointer (0), stepWet.getReadPointer (1) };
    trackPeaks.process (input, used, n);
    masterPeaks.process (wet, used, n);
}

void Engine::updateControls (const Params& params) noexcept
{
    const int n = firstHearing.stepLength();
    const float a = std::exp (-(float) n / (float) (sampleRate * voicing::controlSmoothingSeconds));
    const float overTarget = voicing::overWatering (params.water);
    waterSmooth += (std::min (params.water, 1.0f) - waterSmooth) * (1.0f - a);
    overSmooth += (overTarget - overSmooth) * (1.0f - a);
    saturation = voicing::saturationPerWater * waterSmooth + voicing::saturationPerOver * overSmooth;

    sunOfChunk = std::clamp (params.sun, -1.0f, 1.0f);
    tone.update (waterSmooth, sunOfChunk);

    const Learned& l = learning;
    const double target = targetLufs (l, params);
    chunkTargetLufs = target;
    const bool hasLearned = l.in > lowestValidLoudness;

    // target - in = (seed - in) * water + the over-watering boost; the loss is what the
    // dynamics stages will take away again.
    const double desiredDb = hasLearned ? std::clamp (target - l.in + l.loss, voicing::minGainDb, voicing::maxGainDb) : 0.0;
    const double maxStepDb = voicing::gainSlewDbPerSecond * n / sampleRate;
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
    // A stream starts in silence on both paths, so there is nothing to fade from: the master
    // starts as the master, not with the unlimited input faded into its first 20 ms.
    if (isStreamStart)
        mix = mixTarget;

    double reference = voicing::compressorReferenceLufs;
    if (hasLearned)
        reference = target;
    else if (const double inputShort = inputMeter.shortTerm(); inputShort > voicing::compressorInputGateLufs)
        reference = inputShort;
    compressorSlope = 1.0 - 1.0 / (1.0 + voicing::compressorSlopePerWater * waterSmooth + overSmooth);
    compressor.setThreshold (reference + voicing::compressorThresholdAboveTargetLu, compressorSlope);
    isCompressing = waterSmooth + overSmooth > 0.001f;
}

void Engine::runChain (const Chunk& chunk, const Params& params, float* keptMix) noexcept
{
    // Three passes over the chunk, each short enough for the compiler to keep its state in
    // registers: the wet path up to the limiter, the limiter, then the crossfade.
    float* wet0 = scratch.getWritePointer (0);
    float* wet1 = scratch.getWritePointer (1);
    shapeWet (chunk, wet0, wet1);
    limiter.process (wet0, wet1, chunk.length);
    mixOutput (chunk, params, wet0, wet1, keptMix);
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

        const Double2 toned = toneFilters.process (Double2 { chunk.ch0[i] * g, chunk.ch1[i] * g });
        wet0[i] = (float) toned[0];
        wet1[i] = (float) toned[1];
        if (isCompressing)
            reductionDb[(size_t) i] = dynamics.track (wet0[i], wet1[i]);
    }

    tone = toneFilters;
    compressor = dynamics;
    gain = g;
    stepGainSum += sumOfGains;

    saturator.process (wet0, wet1, isCompressing ? reductionDb.data() : nullptr, chunk.length, saturation, lanes);
}

void Engine::mixOutput (const Chunk& chunk, const Params& params, const float* wet0, const float* wet1, float* keptMix) noexcept
{
    // Legend: x = input sample, d = the dry input delayed as much as the wet path,
    // out = the crossfade of d and wet.
    const int delayLength = (int) dry0.size();
    const bool isStereo = chunk.used > 1;
    const float mc = mixSmoothing, target = mixTarget;
    const bool isBypassed = params.bypassed;

    // copy back variables
    float m = mix, inPeak = columnInputPeak, outPeak = columnOutputPeak;
    int ring = dryIndex;
    const int stepPosition = firstHearing.positionInStep();

    for (int i = 0; i < chunk.length; ++i)
    {
        const float x0 = chunk.ch0[i], x1 = chunk.ch1[i];
        dry0[(size_t) ring] = x0;
        dry1[(size_t) ring] = x1;
        const int delayed = ringAdd (ring, delayReadOffset, delayLength); // latency samples ago
        const float d0 = dry0[(size_t) delayed], d1 = dry1[(size_t) delayed];
        ring = ringAdd (ring, 1, delayLength);

        // Near 1 the step drops under the spacing of floats and the fade would stall short
        // of its target, so it snaps there as well as within 1e-5.
        const float next = m + (target - m) * (1.0f - mc);
        m = (next == m || std::abs (target - next) < 1.0e-5f) ? target : next;

        // At mix 0, and while the host bypasses, the output is the delayed input itself, bit
        // for bit: in time with the master, so a bypass switch never jumps. At mix 1 it is the
        // limited signal itself, which the crossfade's rounding could push past the ceiling.
        // The hold only ever turns the master down, so it stays under the ceiling too.
        const bool isDry = m == 0.0f || isBypassed;
        const bool isWet = m == 1.0f;
        const float hold = firstHearing.gainAt (stepPosition + i);
        const float w0 = wet0[i] * hold, w1 = wet1[i] * hold;
        const float out0 = isDry ? d0 : (isWet ? w0 : d0 + (w0 - d0) * m);
        const float out1 = isDry ? d1 : (isWet ? w1 : d1 + (w1 - d1) * m);
        chunk.ch0[i] = out0;
        if (isStereo)
            chunk.ch1[i] = out1;
        if (keptMix != nullptr)
            keptMix[i] = isDry ? 0.0f : m;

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
    // The output meter is fed after each chunk: this is its reading as of the previous one.
    feed.pushColumn ({ columnInputPeak, columnOutputPeak, (float) outputMeter.momentary() });
    columnInputPeak = columnOutputPeak = 0.0f;
    columnCount = 0;
}

void Engine::resetMeters() noexcept
{
    inputMeter.reset();
    outputMeter.reset();
    truePeakMeter.clearHold();
}

void Engine::publish() noexcept
{
    const auto matched = matching.levelsDb();
    feed.publish ({ (float) inputMeter.shortTerm(), (float) outputMeter.shortTerm(), (float) outputMeter.integrated(),
                    (float) truePeakMeter.holdDb(), columnOutputPeak, (float) matched.beforeDb, (float) matched.afterDb });
    feed.publishLearned (learning);
}

} // namespace plenth

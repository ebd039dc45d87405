// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// Speed of the engine and its parts on 48 kHz stereo, beside libebur128 doing the same
// metering. Each benchmark reports ns per stereo frame and how many times faster than real
// time it runs on one core.
#include "Engine.h"
#include "SyntheticSong.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <vector>

using namespace plenth;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

const juce::AudioBuffer<float>& song()
{
    static const auto s = syntheticSong (rate, 10.0);
    return s;
}

void reportPerFrame (benchmark::State& state, std::int64_t framesPerIteration)
{
    const auto frames = (double) framesPerIteration;
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

static void loudnessMeter (benchmark::State& state)
{
    const auto& audio = song();
    LoudnessMeter meter;
    meter.prepare (rate, 2);
    for (auto _ : state)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const float* p[2] = { audio.getReadPointer (0, start), audio.getReadPointer (1, start) };
            meter.process (p, 2, std::min (blockSize, audio.getNumSamples() - start));
        }
        benchmark::DoNotOptimize (meter.integrated());
        benchmark::DoNotOptimize (meter.shortTerm());
        benchmark::DoNotOptimize (meter.momentary());
    }
    reportPerFrame (state, audio.getNumSamples());
}
// The machines here share their cores: the fastest of several runs is the engine's own speed.
#define PLENTH_BENCHMARK(name) \
    BENCHMARK (name)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly()->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); })

PLENTH_BENCHMARK (loudnessMeter);

static void libebur128Meter (benchmark::State& state)
{
    const auto& audio = song();
    std::vector<float> interleaved ((size_t) audio.getNumSamples() * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved[(size_t) (2 * i + ch)] = audio.getSample (ch, i);

    for (auto _ : state)
    {
        auto* meter = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_M | EBUR128_MODE_HISTOGRAM);
        for (size_t start = 0; start < (size_t) audio.getNumSamples(); start += blockSize)
            ebur128_add_frames_float (meter, interleaved.data() + 2 * start, std::min ((size_t) blockSize, (size_t) audio.getNumSamples() - start));
        double value = 0.0;
        ebur128_loudness_global (meter, &value);
        ebur128_loudness_shortterm (meter, &value);
        ebur128_loudness_momentary (meter, &value);
        benchmark::DoNotOptimize (value);
        ebur128_destroy (&meter);
    }
    reportPerFrame (state, audio.getNumSamples());
}
PLENTH_BENCHMARK (libebur128Meter);

static void limiter (benchmark::State& state)
{
    const auto& audio = song();
    TruePeakLimiter l;
    l.prepare (rate, 72);
    const float* left = audio.getReadPointer (0);
    const float* right = audio.getReadPointer (1);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            float a, b;
            l.process (4.0f * left[i], 4.0f * right[i], a, b); // driven 12 dB into the ceiling
            sum += a + b;
        }
        benchmark::DoNotOptimize (sum);
    }
    reportPerFrame (state, audio.getNumSamples());
}
PLENTH_BENCHMARK (limiter);

static void engineProcess (benchmark::State& state)
{
    const auto& audio = song();
    Engine engine;
    engine.prepare (rate, blockSize, 2);
    engine.restore ({ -22.0, -22.0, 3.0, 60.0 });
    const Params params { 1.0f, 0, 0.0f, true };
    juce::AudioBuffer<float> work (2, audio.getNumSamples());

    for (auto _ : state)
    {
        state.PauseTiming();
        work.makeCopyOf (audio, true);
        state.ResumeTiming();
        for (int start = 0; start < work.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), 2, start, std::min (blockSize, work.getNumSamples() - start));
            engine.process (block, params, true);
        }
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    reportPerFrame (state, audio.getNumSamples());
}
PLENTH_BENCHMARK (engineProcess);

BENCHMARK_MAIN();

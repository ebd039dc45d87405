// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// Speed of the engine and its parts on 48 kHz stereo, beside libebur128 doing the same
// metering on the same audio. Each benchmark reports ns per stereo frame and how many times
// faster than real time it runs on one core, from the time spent processing (set-up and
// copies excluded); the median of seven runs is the figure to read, since the machines here
// share their cores.
#include "Engine/Engine.h"
#include "support/SyntheticSong.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <chrono>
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

struct Stopwatch
{
    template <typename Work>
    void time (Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        spent += std::chrono::steady_clock::now() - start;
    }

    void report (benchmark::State& state) const
    {
        const double seconds = std::chrono::duration<double> (spent).count();
        const double frames = (double) song().getNumSamples() * (double) state.iterations();
        state.counters["ns_per_frame"] = seconds * 1e9 / frames;
        state.counters["x_realtime"] = frames / rate / seconds;
    }

    std::chrono::steady_clock::duration spent {};
};

template <typename Work>
void forEachBlock (int numSamples, Work&& work)
{
    for (int start = 0; start < numSamples; start += blockSize)
        work (start, std::min (blockSize, numSamples - start));
}
} // namespace

static void loudnessMeter (benchmark::State& state)
{
    const auto& audio = song();
    LoudnessMeter meter;
    meter.prepare (rate, 2);
    Stopwatch watch;
    for (auto _ : state)
        watch.time ([&]
                    {
                        forEachBlock (audio.getNumSamples(), [&] (int start, int n)
                                      {
                                          const float* p[2] = { audio.getReadPointer (0, start), audio.getReadPointer (1, start) };
                                          meter.process (p, 2, n);
                                      });
                        benchmark::DoNotOptimize (meter.integrated());
                        benchmark::DoNotOptimize (meter.shortTerm());
                        benchmark::DoNotOptimize (meter.momentary()); });
    watch.report (state);
}

static void libebur128Meter (benchmark::State& state)
{
    const auto& audio = song();
    std::vector<float> interleaved ((size_t) audio.getNumSamples() * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved[(size_t) (2 * i + ch)] = audio.getSample (ch, i);

    Stopwatch watch;
    for (auto _ : state)
        watch.time ([&]
                    {
                        auto* meter = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_M | EBUR128_MODE_HISTOGRAM);
                        forEachBlock (audio.getNumSamples(), [&] (int start, int n)
                                      { ebur128_add_frames_float (meter, interleaved.data() + 2 * start, (size_t) n); });
                        double value = 0.0;
                        ebur128_loudness_global (meter, &value);
                        ebur128_loudness_shortterm (meter, &value);
                        ebur128_loudness_momentary (meter, &value);
                        benchmark::DoNotOptimize (value);
                        ebur128_destroy (&meter); });
    watch.report (state);
}

static void limiter (benchmark::State& state)
{
    const auto& audio = song();
    juce::AudioBuffer<float> work;
    TruePeakLimiter l;
    l.prepare (rate, limiterLookaheadSamples (rate));
    Stopwatch watch;
    for (auto _ : state)
    {
        work.makeCopyOf (audio, true);
        work.applyGain (4.0f); // driven 12 dB into the ceiling
        watch.time ([&]
                    { l.process (work.getWritePointer (0), work.getWritePointer (1), work.getNumSamples()); });
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    watch.report (state);
}

// The compressor's gains and the saturation (at four times the rate, as at 48 kHz) at each
// vector width this processor has (the argument, in doubles per vector), with 6 dB of gain
// reduction throughout.
static void saturation (benchmark::State& state)
{
    const int lanes = (int) state.range (0);
    if (lanes > widestLanes())
    {
        state.SkipWithError ("this processor has no vectors that wide");
        return;
    }
    const auto& audio = song();
    const std::vector<double> reductionDb ((size_t) blockSize, 6.0);
    juce::AudioBuffer<float> work;
    Saturation saturator;
    saturator.prepare (48000.0, blockSize);
    Stopwatch watch;
    for (auto _ : state)
    {
        work.makeCopyOf (audio, true);
        watch.time ([&]
                    { forEachBlock (work.getNumSamples(), [&] (int start, int n)
                                    { saturator.process (work.getWritePointer (0, start), work.getWritePointer (1, start), reductionDb.data(), n, 0.35f, lanes); }); });
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    watch.report (state);
}

static void engineProcess (benchmark::State& state)
{
    const auto& audio = song();
    Engine engine;
    engine.prepare (rate, blockSize, 2);
    engine.restore ({ -22.0, 3.0, 60.0 });
    const Params params { 1.0f, 0, 0.0f, true };
    juce::AudioBuffer<float> work;

    Stopwatch watch;
    for (auto _ : state)
    {
        work.makeCopyOf (audio, true);
        watch.time ([&]
                    {
                        juce::ScopedNoDenormals noDenormals; // as the processor does
                        forEachBlock (work.getNumSamples(), [&] (int start, int n)
                                      {
                                          juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), 2, start, n);
                                          engine.process (block, params, true);
                                      }); });
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    watch.report (state);
    state.counters["lanes"] = widestLanes();
}

#define PLENTH_BENCHMARK(name) BENCHMARK (name)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly()

PLENTH_BENCHMARK (loudnessMeter);
PLENTH_BENCHMARK (libebur128Meter);
PLENTH_BENCHMARK (limiter);
PLENTH_BENCHMARK (saturation)->Arg (2)->Arg (4)->Arg (8);
PLENTH_BENCHMARK (engineProcess);

BENCHMARK_MAIN();

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The plug-in as a careless host drives it: any rate from 8 kHz to 384 kHz, mono or stereo,
// blocks from empty to larger than it was prepared for, controls moved, NEW TRACK, a restart
// between blocks, and input that mixes music-like signal with NaN, infinities, denormals and
// huge values. On every block: the output is finite; while After is heard and Water is on it
// stays under the ceiling; while Before is heard it is the input (damage silenced) as late as
// the latency reported; the audio thread neither allocates nor locks.
#include "FuzzInput.h"

#include "Engine/DamagedSamples.h"
#include "Engine/DelayLine.h"
#include "Engine/TruePeakLimiter.h"
#include "Processor/Parameters.h"
#include "Processor/Processor.h"
#include "support/RealtimeGuard.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace plenth;
using plenth::fuzz::FuzzInput;

namespace
{
constexpr double rates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
constexpr int longestBlock = 8192;
constexpr int mostSamplesARun = 1 << 17; // keeps a run short enough for many of them

double pickRate (FuzzInput& in)
{
    // mostly the rates hosts use, sometimes any rate in between
    if (in.byte() < 200)
        return rates[in.between (0, (int) std::size (rates) - 1)];
    return (double) in.between (8000, 384000);
}

/** A block of music-like signal (a few partials with a noise floor) with damage strewn in. */
void fillBlock (FuzzInput& in, juce::AudioBuffer<float>& block, double rate, std::int64_t& clock)
{
    const float level = std::pow (10.0f, -60.0f * in.unit() / 20.0f) * 1.5f; // up to +3.5 dBFS
    const float hz = 30.0f + 8000.0f * in.unit();
    const float noise = in.unit();
    std::uint32_t state = in.bits32() | 1u;
    for (int i = 0; i < block.getNumSamples(); ++i, ++clock)
    {
        const double t = (double) clock / rate;
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const float hiss = noise * ((float) (state & 0xffff) / 32768.0f - 1.0f);
        const float tone = (float) (std::sin (6.283185307 * hz * t) + 0.5 * std::sin (6.283185307 * 2.01 * hz * t));
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.setSample (ch, i, level * (0.6f * tone + 0.4f * hiss) * (ch == 0 ? 1.0f : 0.9f));
    }

    const float damage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e-40f, 1.0e30f, -3.0e38f, 16.0f, in.anyFloat() };
    for (int n = in.between (0, 8); n > 0 && block.getNumSamples() > 0; --n)
    {
        const int at = in.between (0, block.getNumSamples() - 1), length = in.between (1, 64);
        const float value = damage[in.between (0, (int) std::size (damage) - 1)];
        for (int i = at; i < std::min (at + length, block.getNumSamples()); ++i)
            block.setSample (in.between (0, block.getNumChannels() - 1), i, value);
    }
}

void setParameter (Processor& p, const juce::String& id, float normalised)
{
    p.state.getParameter (id)->setValueNotifyingHost (normalised);
}

/** The processor's input as it should come out while Before is heard: damage silenced, then
    delayed as much as the latency reported. Forgotten at a restart, as the processor's own. */
class DryModel
{
public:
    void restart (int latency)
    {
        delay = latency;
        history.assign (2, std::vector<float> ((size_t) latency, 0.0f));
    }

    void push (const juce::AudioBuffer<float>& input)
    {
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
        {
            auto& h = history[(size_t) ch];
            for (int i = 0; i < input.getNumSamples(); ++i)
                h.push_back (isDamaged (input.getSample (ch, i)) ? 0.0f : input.getSample (ch, i));
        }
    }

    /** Sample i of the block just pushed, as the output should hold it while Before is heard. */
    float expected (int ch, int i, int blockLength) const
    {
        const auto& h = history[(size_t) ch];
        return h[h.size() - (size_t) blockLength - (size_t) delay + (size_t) i];
    }

    /** Drops all but what the next block needs. */
    void trim()
    {
        for (auto& h : history)
            if (h.size() > (size_t) delay)
                h.erase (h.begin(), h.end() - delay);
    }

private:
    int delay = 0;
    std::vector<std::vector<float>> history;
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // the processor's parameters expect JUCE's message thread, as in a host
    juce::MessageManager::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzInput in (data, size);
    Processor p;
    const int channels = in.byte() < 64 ? 1 : 2;
    if (channels == 1)
    {
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        PLENTH_FUZZ_CHECK (p.setBusesLayout (layout), "mono is a layout the plug-in takes");
    }

    double rate = 48000.0;
    DryModel dry;
    std::int64_t clock = 0;
    const auto prepare = [&]
    {
        rate = pickRate (in);
        p.prepareToPlay (rate, in.between (1, longestBlock));
        PLENTH_FUZZ_CHECK (p.getLatencySamples() == latencySamples (rate), "latency %d at %.0f Hz", p.getLatencySamples(), rate);
        dry.restart (p.getLatencySamples());
    };
    prepare();

    juce::AudioBuffer<float> block (channels, longestBlock);
    juce::MidiBuffer midi;
    int samplesRun = 0;
    const juce::String controls[] = { pid::water, pid::seed, pid::sun, pid::listen, pid::match };
    while (! in.empty() && samplesRun < mostSamplesARun)
    {
        switch (const int step = in.between (0, 10))
        {
            case 0:
            case 1:
            case 2:
            case 3:
                setParameter (p, controls[step], in.unit());
                break;
            case 10: // Match, its way and the service it plays as
                setParameter (p, controls[4], in.unit());
                p.setMatchWay (in.unit() < 0.5f ? MatchWay::equallyLoud : MatchWay::asStreamed);
                p.setStreamingService (in.between (0, numStreamingServices - 1));
                break;
            case 4:
                p.forget();
                break;
            case 5:
                p.reset();
                dry.restart (p.getLatencySamples());
                break;
            case 6:
                prepare();
                break;
            default:
            {
                const int length = in.between (0, longestBlock);
                block.setSize (channels, length, false, false, true);
                fillBlock (in, block, rate, clock);
                dry.push (block);

                // the whole block is After (or Before) only if the crossfade is already there;
                // Before is the input itself only while Match turns nothing down
                const auto params = p.currentParams();
                const bool after = p.engine.currentMix() == 1.0f && params.listen && params.water > 0.0005f;
                const auto matched = p.engine.matchLevelsDb();
                const bool before = p.engine.currentMix() == 0.0f && ! (params.listen && params.water > 0.0005f) && ! params.match
                                    && matched.beforeDb == 0.0 && matched.afterDb == 0.0;
                {
                    const test::RealtimeGuard guard;
                    p.processBlock (block, midi);
                    PLENTH_FUZZ_CHECK (guard.allocations() == 0 && guard.locks() == 0, "%lld allocations, %lld locks in a block",
                                       (long long) guard.allocations(), (long long) guard.locks());
                }
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < length; ++i)
                    {
                        const float out = block.getSample (ch, i);
                        PLENTH_FUZZ_CHECK (std::isfinite (out), "sample %d of channel %d is %g", i, ch, (double) out);
                        PLENTH_FUZZ_CHECK (! after || std::abs (out) <= TruePeakLimiter::ceiling, "%g over the ceiling at %.0f Hz", (double) out, rate);
                        PLENTH_FUZZ_CHECK (! before || out == dry.expected (ch, i, length), "Before: %g where the input was %g", (double) out,
                                           (double) dry.expected (ch, i, length));
                    }
                dry.trim();
                samplesRun += length;
                break;
            }
        }
    }

    const auto l = p.engine.learned();
    PLENTH_FUZZ_CHECK (l.in == NoLoudness || (l.in > lowestValidLoudness && l.in <= highestValidLoudness), "learned %g LUFS", l.in);
    return 0;
}

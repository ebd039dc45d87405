// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Mastering.h"

#include "Engine/DamagedSamples.h"

#include <algorithm>
#include <cmath>

namespace plenth::master
{
namespace
{
    // A pass reads this many frames at a time: whole host blocks, so that the engine's blocks
    // fall where they fall when the whole track is played at once.
    constexpr int framesPerRead = 32 * hostBlockSize;

    /** Reports a pass's progress about a hundred times, and once at its end. */
    class PassProgress
    {
    public:
        PassProgress (const Progress& progressToReport, const char* passStage, std::int64_t expectedFrames)
            : progress (progressToReport)
            , stage (passStage)
            , total (std::max<std::int64_t> (expectedFrames, 1))
            , every (std::max<std::int64_t> (total / 100, framesPerRead))
        {
        }

        void advance (int frames)
        {
            done += frames;
            if (done >= next)
            {
                progress (stage, std::min (1.0, (double) done / (double) total));
                next = done + every;
            }
        }

        void finish() const { progress (stage, 1.0); }

    private:
        const Progress& progress;
        const char* stage;
        std::int64_t total, every, done = 0, next = 0;
    };

    /** Reads the source from its start in chunks of framesPerRead frames, then silence frames
        of silence, and hands each chunk to use with its length. Every chunk but the last is
        whole. */
    bool stream (SampleSource& source, std::int64_t silence, juce::AudioBuffer<float>& chunk,
                 const std::function<void (int frames)>& use, std::string& error)
    {
        if (! source.rewind (error))
            return false;
        for (bool ended = false;;)
        {
            int got = 0;
            if (! ended)
            {
                got = source.read (chunk, framesPerRead, error);
                if (got < 0)
                    return false;
                ended = got < framesPerRead;
            }
            const int padding = (int) std::min<std::int64_t> (silence, framesPerRead - got);
            for (int ch = 0; ch < chunk.getNumChannels(); ++ch)
                chunk.clear (ch, got, padding);
            silence -= padding;
            if (got + padding > 0)
                use (got + padding);
            if (got + padding < framesPerRead)
                return true;
        }
    }

    /** Plays frames of the chunk through the engine in a host's blocks, as the track heard
        before, in the listening pass. */
    void play (Engine& engine, juce::AudioBuffer<float>& chunk, int frames, const Params& params, bool learn)
    {
        for (int start = 0; start < frames; start += hostBlockSize)
        {
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), chunk.getNumChannels(), start, std::min (hostBlockSize, frames - start));
            engine.process (block, params, learn, true);
        }
    }

    std::int64_t silenceDamagedSamples (juce::AudioBuffer<float>& chunk, int frames)
    {
        std::int64_t damaged = 0;
        for (int ch = 0; ch < chunk.getNumChannels(); ++ch)
            damaged += plenth::silenceDamagedSamples (chunk.getWritePointer (ch), frames);
        return damaged;
    }

    /** Reads the source from its start, damaged samples silenced and counted, measures each
        chunk and hands it to use. */
    std::optional<Listening> hear (SampleSource& source, Measuring& measuring, const char* stage, const Progress& progress,
                                   const std::function<void (juce::AudioBuffer<float>&, int frames)>& use, std::string& error)
    {
        juce::AudioBuffer<float> chunk (source.numChannels(), framesPerRead);
        Listening heard;
        PassProgress pass (progress, stage, source.expectedFrames());
        const bool read = stream (
            source, 0, chunk,
            [&] (int frames)
            {
                heard.damagedSamples += silenceDamagedSamples (chunk, frames);
                measuring.add (chunk, frames);
                use (chunk, frames);
                heard.frames += frames;
                pass.advance (frames);
            },
            error);
        if (! read)
            return std::nullopt;
        pass.finish();
        return heard;
    }
} // namespace

void prepareFor (Engine& engine, const SampleSource& source)
{
    engine.prepare (source.sampleRate(), hostBlockSize, source.numChannels());
}

void continueFor (Engine& engine, const SampleSource& source)
{
    engine.continueIn (source.sampleRate(), hostBlockSize, source.numChannels());
}

std::optional<Listening> listen (SampleSource& source, Engine& engine, const Settings& settings, Measuring& before, const Progress& progress,
                                 std::string& error)
{
    juce::ScopedNoDenormals noDenormals;
    engine.setLimiterCeiling (settings.ceiling);
    const Params params = settings.params();
    return hear (
        source, before, "learning", progress, [&] (juce::AudioBuffer<float>& chunk, int frames)
        { engine.listen (chunk, frames, params, hostBlockSize); },
        error);
}

std::optional<Listening> measure (SampleSource& source, Measuring& measuring, const Progress& progress, std::string& error)
{
    return hear (
        source, measuring, "measuring", progress, [] (juce::AudioBuffer<float>&, int) {}, error);
}

bool masterInto (SampleSource& source, std::int64_t frames, Engine& engine, const Settings& settings, bool learn, SampleSink& sink,
                 Measuring& after, const Progress& progress, std::string& error)
{
    juce::ScopedNoDenormals noDenormals;
    engine.setLimiterCeiling (settings.ceiling);
    const Params params = settings.params();
    juce::AudioBuffer<float> chunk (source.numChannels(), framesPerRead);
    PassProgress pass (progress, "mastering", frames);

    // The output runs the engine's latency behind the input: the first samples out are dropped
    // and the last ones come out of the silence played after the track.
    const int latency = engine.getLatencySamples();
    std::int64_t played = 0, written = 0;
    bool wrote = true;
    const bool read = stream (
        source, latency, chunk,
        [&] (int n)
        {
            // damaged samples read again are silenced by the engine itself, counted once already
            play (engine, chunk, n, params, learn);
            const int skip = (int) std::clamp<std::int64_t> (latency - played, 0, n);
            const int keep = (int) std::min<std::int64_t> (n - skip, frames - written);
            played += n;
            if (keep <= 0 || ! wrote)
                return;
            after.add (juce::AudioBuffer<float> (chunk.getArrayOfWritePointers(), chunk.getNumChannels(), skip, keep), keep);
            wrote = sink.write (chunk, skip, keep, error);
            written += keep;
            pass.advance (keep);
        },
        error);
    if (! read || ! wrote)
        return false;
    if (written != frames)
    {
        error = "became shorter while it was being mastered";
        return false;
    }
    pass.finish();
    return true;
}

void startAlbumTrack (Engine& engine, const Learned& album, const Settings& settings, const SampleSource& track)
{
    juce::ScopedNoDenormals noDenormals;
    prepareFor (engine, track);
    engine.setLimiterCeiling (settings.ceiling);
    engine.restore (album);

    // A second of silence, learning nothing, lets the smoothed controls (the Before/After mix,
    // the over-watering) reach where they stand after a whole album.
    juce::AudioBuffer<float> silence (track.numChannels(), hostBlockSize);
    silence.clear();
    const Params params = settings.params();
    for (int played = 0; played < (int) track.sampleRate(); played += hostBlockSize)
    {
        engine.process (silence, params, false);
        silence.clear();
    }
    prepareFor (engine, track);
}

Result masterTrack (const Audio& input, const Settings& settings, const Progress& progress)
{
    BufferSource source (input);
    Engine engine;
    prepareFor (engine, source);
    Measuring before (input.sampleRate, source.numChannels()), after (input.sampleRate, source.numChannels());
    std::string error; // a buffer cannot fail to be read or written
    listen (source, engine, settings, before, progress, error);

    // From the start again, restarted as a host restarts a plug-in: what was learned stays,
    // everything else starts afresh.
    prepareFor (engine, source);
    Result result;
    result.mastered.sampleRate = input.sampleRate;
    result.mastered.samples.setSize (source.numChannels(), input.samples.getNumSamples());
    BufferSink sink (result.mastered.samples);
    masterInto (source, input.samples.getNumSamples(), engine, settings, true, sink, after, progress, error);
    result.learnedGainDb = engine.makeUpGainDb();
    return result;
}

} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileEnds.h"
#include "Platform.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plenth::master
{

/** A whole audio file in memory. */
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Audio read block by block, from the start as often as asked: a file on disk or a buffer in
    memory. Only a block's worth is held at a time, whatever the length. */
class SampleSource
{
public:
    virtual ~SampleSource() = default;
    virtual int numChannels() const = 0;
    virtual double sampleRate() const = 0;
    /** How many frames there should be, for showing progress: some formats only estimate it. */
    virtual std::int64_t expectedFrames() const = 0;
    /** libsndfile's format word of the file read (container and samples), or 0 if none. */
    virtual int fileFormat() const { return 0; }
    /** The file read, as the disk knows it, if it is one. */
    virtual std::optional<FileId> fileId() const { return std::nullopt; }
    /** What the file's header says of its length, to tell a file cut short. */
    virtual StatedLength statedLength() const { return {}; }
    /** Reads up to frames frames (at most the block's length) into the start of block's
        channels; fewer only at the end. On failure returns -1 and sets error. */
    virtual int read (juce::AudioBuffer<float>& block, int frames, std::string& error) = 0;
    /** Goes back to the first frame. On failure returns false and sets error. */
    virtual bool rewind (std::string& error) = 0;
};

/** Where audio is written as it is made. */
class SampleSink
{
public:
    virtual ~SampleSink() = default;
    /** Appends frames frames of block's channels from start. On failure returns false and sets error. */
    virtual bool write (const juce::AudioBuffer<float>& block, int start, int frames, std::string& error) = 0;
};

/** Opens any file libsndfile can read (WAV, AIFF, FLAC, Ogg, MP3 ...) with one or two
    channels, if it is a regular file. On failure returns nothing and sets error to the reason,
    in a few words. */
std::unique_ptr<SampleSource> openAudioFile (const std::string& path, std::string& error);

class NewFile;
/** Reads back a file this run has written and not yet placed, through its descriptor; name
    is for messages. */
std::unique_ptr<SampleSource> openWrittenAudio (const NewFile& file, const std::string& name, std::string& error);

/** A source that plays a buffer held elsewhere. */
class BufferSource final : public SampleSource
{
public:
    explicit BufferSource (const Audio& audioToPlay)
        : audio (audioToPlay)
    {
    }
    int numChannels() const override { return audio.samples.getNumChannels(); }
    double sampleRate() const override { return audio.sampleRate; }
    std::int64_t expectedFrames() const override { return audio.samples.getNumSamples(); }
    int read (juce::AudioBuffer<float>& block, int frames, std::string& error) override;
    bool rewind (std::string&) override
    {
        position = 0;
        return true;
    }

private:
    const Audio& audio;
    int position = 0;
};

/** A sink that fills a buffer of the length it is given. */
class BufferSink final : public SampleSink
{
public:
    BufferSink (juce::AudioBuffer<float>& bufferToFill)
        : buffer (bufferToFill)
    {
    }
    bool write (const juce::AudioBuffer<float>& block, int start, int frames, std::string& error) override;

private:
    juce::AudioBuffer<float>& buffer;
    int position = 0;
};

/** Reads a whole file into memory; on failure returns nothing and sets error. */
std::optional<Audio> readAudio (const std::string& path, std::string& error);

} // namespace plenth::master

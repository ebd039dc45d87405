// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plenth::master
{

/** How a file is stored: its container and its samples. */
struct OutputFormat
{
    enum class Container
    {
        wav,
        aiff,
        flac,
        mp3,
        ogg
    };
    enum class Samples
    {
        float32,
        pcm16,
        pcm24,
        lossy // MP3 at 320 kbit/s, Ogg Vorbis at quality 8
    };

    Container container = Container::wav;
    Samples samples = Samples::float32;
    /** Integer samples get TPDF dither; off only for test signals that must round as written. */
    bool dither = true;

    bool isLossy() const { return samples == Samples::lossy; }
    bool isInteger() const { return samples == Samples::pcm16 || samples == Samples::pcm24; }
    /** The output file's extension, without the dot. */
    const char* extension() const;
    /** A few words for people: "16-bit FLAC", "32-bit float WAV", "MP3, 320 kbit/s". */
    std::string description() const;
    /** Why a file of this format cannot hold this sample rate, or nothing if it can. */
    std::string refusesRate (double sampleRate) const;
    bool operator== (const OutputFormat& other) const { return container == other.container && samples == other.samples; }
};

inline constexpr OutputFormat floatWav { OutputFormat::Container::wav, OutputFormat::Samples::float32 };

/** What --format asks for; same and flac depend on the input. */
enum class FormatChoice
{
    float32,
    pcm24,
    pcm16,
    flac,
    mp3,
    ogg,
    same
};

/** The format a master of an input in inputFormat (libsndfile's format word, 0 if unknown) is
    written in: --format same keeps the input's container and bit depth where they can be
    written, else the nearest; flac keeps 16 or 24 bits, else 24. */
OutputFormat chooseFormat (FormatChoice choice, int inputFormat);

/** A WAV's broadcast (bext) chunk, kept as libsndfile reads it. */
struct BroadcastChunk
{
    std::vector<char> bytes;
};

/** The bext chunk of a file, if it has one. */
std::optional<BroadcastChunk> readBroadcastChunk (const std::string& path);

class NewFile;

/** An audio file written block by block into a NewFile. */
class AudioWriter final : public SampleSink
{
public:
    ~AudioWriter() override;
    /** Starts the file for frames frames in into (a WAV past 4 GB is RF64), with the bext
        chunk if given and the container holds it; name is for messages. On failure returns
        nothing and sets error. */
    static std::unique_ptr<AudioWriter> create (NewFile& into, const std::string& name, double sampleRate, int numChannels, std::int64_t frames,
                                                const OutputFormat& format, const BroadcastChunk* bext, std::string& error);
    bool write (const juce::AudioBuffer<float>& block, int start, int frames, std::string& error) override;
    /** A WAV past 4 GB, which TagLib cannot tag. */
    bool isRf64() const { return rf64; }
    /** Words for the RIFF INFO chunk (libsndfile's SF_STR_ ids), before any sample is written. */
    void addInfoWords (const std::vector<std::pair<int, std::string>>& words);
    /** Finishes the file; on failure returns false and sets error. */
    bool close (std::string& error);

private:
    struct File;
    AudioWriter (std::unique_ptr<File>, std::string name, const OutputFormat&, int numChannels);
    /** Float samples, converted by libsndfile for the file's format. */
    bool writeAsIs (const juce::AudioBuffer<float>& block, int start, int frames);
    bool writeDithered (const juce::AudioBuffer<float>& block, int start, int frames);

    std::unique_ptr<File> file;
    std::string name;
    OutputFormat format;
    std::vector<float> interleaved;
    std::vector<int> quantised;
    std::uint32_t noise = 0x9e3779b9u; // the dither's generator: the same master, the same file
    bool rf64 = false;
};

/** Writes a whole buffer to path, replacing a file there, seen under its name only when it is
    whole, so that a failure never leaves a partial file behind. */
bool writeAudio (const std::string& path, const Audio& audio, const OutputFormat& format, std::string& error);

} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioWriter.h"
#include "NewFile.h"
#include "Platform.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

namespace plenth::master
{
namespace
{
    using Container = OutputFormat::Container;
    using Samples = OutputFormat::Samples;

    struct CloseFile
    {
        void operator() (SNDFILE* file) const noexcept { sf_close (file); }
    };
    using Handle = std::unique_ptr<SNDFILE, CloseFile>;

    /** The samples of an input's subtype, kept where a lossless container can hold them. */
    Samples keptSamples (int subtype)
    {
        switch (subtype)
        {
            case SF_FORMAT_PCM_24:
                return Samples::pcm24;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE:
                return Samples::float32;
            case SF_FORMAT_MPEG_LAYER_I:
            case SF_FORMAT_MPEG_LAYER_II:
            case SF_FORMAT_MPEG_LAYER_III:
            case SF_FORMAT_VORBIS:
            case SF_FORMAT_OPUS: // decoded to more than 16 bits' worth
                return Samples::pcm24;
            default: // 8 and 16 bits, and the telephone and ADPCM codings, which are narrower
                return Samples::pcm16;
        }
    }

    int subtypeFor (const OutputFormat& format)
    {
        switch (format.samples)
        {
            case Samples::pcm16:
                return SF_FORMAT_PCM_16;
            case Samples::pcm24:
                return SF_FORMAT_PCM_24;
            case Samples::lossy:
                return format.container == Container::mp3 ? SF_FORMAT_MPEG_LAYER_III : SF_FORMAT_VORBIS;
            case Samples::float32:
                break;
        }
        return SF_FORMAT_FLOAT;
    }

    int containerFor (const OutputFormat& format, std::int64_t bytes)
    {
        switch (format.container)
        {
            case Container::aiff:
                return SF_FORMAT_AIFF;
            case Container::flac:
                return SF_FORMAT_FLAC;
            case Container::mp3:
                return SF_FORMAT_MPEG;
            case Container::ogg:
                return SF_FORMAT_OGG;
            case Container::wav:
                break;
        }
        // A WAV file's sizes are 32 bits: past 4 GB (an hour and a half of 96 kHz stereo in
        // float) they would wrap and readers would see a short file. Such a file is RF64.
        const bool needs64Bits = bytes > std::numeric_limits<std::uint32_t>::max() - (1 << 20); // room for the header
        return needs64Bits ? SF_FORMAT_RF64 : SF_FORMAT_WAV;
    }

    int bitsOf (Samples samples) { return samples == Samples::pcm16 ? 16 : samples == Samples::pcm24 ? 24
                                                                                                     : 32; }

    /** Sets the encoders: MP3 at a constant 320 kbit/s, Vorbis near its top quality. */
    bool setLossyQuality (SNDFILE* file, const OutputFormat& format)
    {
        if (format.container == Container::mp3)
        {
            // libsndfile 1.2 answers 0 to this command whether or not it took it; the bit rate
            // the file ends with is what tells (the tests read it)
            int constant = SF_BITRATE_MODE_CONSTANT;
            sf_command (file, SFC_SET_BITRATE_MODE, &constant, sizeof constant);
        }
        double level = format.container == Container::mp3 ? 0.0 : 0.2; // 0 is the highest bit rate
        return sf_command (file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) == SF_TRUE;
    }
} // namespace

const char* OutputFormat::extension() const
{
    switch (container)
    {
        case Container::aiff:
            return "aiff";
        case Container::flac:
            return "flac";
        case Container::mp3:
            return "mp3";
        case Container::ogg:
            return "ogg";
        case Container::wav:
            break;
    }
    return "wav";
}

std::string OutputFormat::description() const
{
    const char* names[] = { "WAV", "AIFF", "FLAC", "MP3", "Ogg Vorbis" };
    const std::string name = names[(int) container];
    switch (samples)
    {
        case Samples::float32:
            return "32-bit float " + name;
        case Samples::pcm16:
            return "16-bit " + name;
        case Samples::pcm24:
            return "24-bit " + name;
        case Samples::lossy:
            break;
    }
    return container == Container::mp3 ? "MP3, 320 kbit/s" : "Ogg Vorbis, quality 8";
}

std::string OutputFormat::refusesRate (double sampleRate) const
{
    constexpr double mpegRates[] = { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
    if (container != Container::mp3 || std::find (std::begin (mpegRates), std::end (mpegRates), sampleRate) != std::end (mpegRates))
        return {};
    char text[160];
    std::snprintf (text, sizeof text, "%s cannot hold %g Hz (MP3 holds 8 to 48 kHz; --rate converts)", description().c_str(), sampleRate);
    return text;
}

OutputFormat chooseFormat (FormatChoice choice, int inputFormat)
{
    const int major = inputFormat & SF_FORMAT_TYPEMASK, subtype = inputFormat & SF_FORMAT_SUBMASK;
    switch (choice)
    {
        case FormatChoice::float32:
            return floatWav;
        case FormatChoice::pcm24:
            return { Container::wav, Samples::pcm24 };
        case FormatChoice::pcm16:
            return { Container::wav, Samples::pcm16 };
        case FormatChoice::flac:
            return { Container::flac, keptSamples (subtype) == Samples::pcm16 && major != 0 ? Samples::pcm16 : Samples::pcm24 };
        case FormatChoice::mp3:
            return { Container::mp3, Samples::lossy };
        case FormatChoice::ogg:
            return { Container::ogg, Samples::lossy };
        case FormatChoice::same:
            break;
    }
    switch (major)
    {
        case SF_FORMAT_FLAC:
            return chooseFormat (FormatChoice::flac, inputFormat);
        case SF_FORMAT_MPEG:
            return { Container::mp3, Samples::lossy };
        case SF_FORMAT_OGG: // Vorbis, and Opus, whose nearest is Vorbis
            return { Container::ogg, Samples::lossy };
        case SF_FORMAT_AIFF:
            return { Container::aiff, keptSamples (subtype) };
        case 0:
            return floatWav;
        default: // WAV and its kin, and containers this program does not write
            return { Container::wav, keptSamples (subtype) };
    }
}

std::optional<BroadcastChunk> readBroadcastChunk (const std::string& path)
{
    std::string error;
    const auto input = openInput (pathOf (path), error);
    if (! input)
        return std::nullopt;
    SF_INFO info {};
    const Handle file (sf_open_fd (input->descriptor, SFM_READ, &info, SF_TRUE));
    if (file == nullptr)
        return std::nullopt;
    SF_BROADCAST_INFO_VAR (16384)
    chunk {};
    if (sf_command (file.get(), SFC_GET_BROADCAST_INFO, &chunk, sizeof chunk) != SF_TRUE)
        return std::nullopt;
    // libsndfile takes back only as much as the chunk holds, and never less than its fixed form
    const size_t size = std::clamp (offsetof (SF_BROADCAST_INFO, coding_history) + chunk.coding_history_size, sizeof (SF_BROADCAST_INFO), sizeof chunk);
    BroadcastChunk kept;
    kept.bytes.resize (size);
    std::memcpy (kept.bytes.data(), &chunk, size);
    return kept;
}

struct AudioWriter::File
{
    Handle handle;
};

AudioWriter::AudioWriter (std::unique_ptr<File> openFile, std::string fileName, const OutputFormat& fileFormat, int numChannels)
    : file (std::move (openFile))
    , name (std::move (fileName))
    , format (fileFormat)
{
    interleaved.reserve ((size_t) numChannels * 4096);
}

AudioWriter::~AudioWriter() = default;

std::unique_ptr<AudioWriter> AudioWriter::create (NewFile& into, const std::string& name, double sampleRate, int numChannels, std::int64_t frames,
                                                  const OutputFormat& format, const BroadcastChunk* bext, std::string& error)
{
    SF_INFO info {};
    info.samplerate = (int) sampleRate;
    info.channels = numChannels;
    info.format = containerFor (format, frames * numChannels * bitsOf (format.samples) / 8) | subtypeFor (format);
    if (error = format.refusesRate (sampleRate); ! error.empty())
        return nullptr;
    // the file stays open after: it is placed, read back or tagged through the same descriptor
    Handle handle (sf_open_fd (into.descriptor(), SFM_WRITE, &info, SF_FALSE));
    if (handle == nullptr)
    {
        error = "cannot write " + name + ": " + sf_strerror (nullptr);
        return nullptr;
    }
    if (format.isLossy() && ! setLossyQuality (handle.get(), format))
    {
        error = "cannot set the encoder for " + format.description() + ": " + sf_strerror (handle.get());
        return nullptr;
    }
    // only the RIFF family holds a bext chunk; it goes before the samples
    if (bext != nullptr && format.container == Container::wav)
        sf_command (handle.get(), SFC_SET_BROADCAST_INFO, const_cast<char*> (bext->bytes.data()), (int) bext->bytes.size());
    // Samples outside full scale are clipped rather than wrapped in integer formats.
    sf_command (handle.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    auto writer = std::unique_ptr<AudioWriter> (new AudioWriter (std::make_unique<File> (File { std::move (handle) }), name, format, numChannels));
    writer->rf64 = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64;
    return writer;
}

void AudioWriter::addInfoWords (const std::vector<std::pair<int, std::string>>& words)
{
    for (const auto& [id, text] : words)
        sf_set_string (file->handle.get(), id, text.c_str());
}

bool AudioWriter::write (const juce::AudioBuffer<float>& block, int start, int frames, std::string& error)
{
    const bool wrote = format.isInteger() && format.dither ? writeDithered (block, start, frames) : writeAsIs (block, start, frames);
    if (! wrote)
        error = "cannot write " + name + ": " + sf_strerror (file->handle.get());
    return wrote;
}

bool AudioWriter::writeAsIs (const juce::AudioBuffer<float>& block, int start, int frames)
{
    const int channels = block.getNumChannels();
    interleaved.resize ((size_t) (frames * channels));
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* in = block.getReadPointer (ch, start);
        for (int i = 0; i < frames; ++i)
            interleaved[(size_t) (i * channels + ch)] = in[i];
    }
    return sf_writef_float (file->handle.get(), interleaved.data(), frames) == frames;
}

bool AudioWriter::writeDithered (const juce::AudioBuffer<float>& block, int start, int frames)
{
    // TPDF dither: two uniform values of half a step each, summed, added before rounding to
    // the step, so the error is noise of a fixed level and no longer follows the signal.
    const int bits = bitsOf (format.samples), shift = 32 - bits;
    const double steps = std::ldexp (1.0, bits - 1);
    const auto uniform = [this]
    {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return (double) (noise >> 8) * 0x1.0p-24 - 0.5;
    };
    const int channels = block.getNumChannels();
    quantised.resize ((size_t) (frames * channels));
    for (int i = 0; i < frames; ++i)
    {
        bool silent = true;
        for (int ch = 0; ch < channels; ++ch)
            silent = silent && block.getSample (ch, start + i) == 0.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            // digital silence stays silent: no noise where there is nothing to dither
            const double dither = silent ? 0.0 : uniform() + uniform();
            const double level = std::floor ((double) block.getSample (ch, start + i) * steps + dither + 0.5);
            const auto step = (int) std::clamp (level, -steps, steps - 1.0);
            quantised[(size_t) (i * channels + ch)] = (int) ((unsigned) step << shift);
        }
    }
    return sf_writef_int (file->handle.get(), quantised.data(), frames) == frames;
}

bool AudioWriter::close (std::string& error)
{
    // sf_close writes the header's final sizes and the encoders' last frames; a full disk
    // shows here at the latest.
    const int result = sf_close (file->handle.release());
    if (result == 0)
        return true;
    error = "cannot write " + name + ": " + sf_error_number (result);
    return false;
}

bool writeAudio (const std::string& path, const Audio& audio, const OutputFormat& format, std::string& error)
{
    RunFiles none;
    return writeNewFile (
        path, true, none, "the file", [&] (NewFile& file)
        {
                             auto writer = AudioWriter::create (file, path, audio.sampleRate, audio.samples.getNumChannels(), audio.samples.getNumSamples(), format, nullptr, error);
                             return writer != nullptr && writer->write (audio.samples, 0, audio.samples.getNumSamples(), error) && writer->close (error); },
        error);
}

} // namespace plenth::master

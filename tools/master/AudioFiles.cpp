// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace plenth::master
{
namespace
{
    struct CloseFile
    {
        void operator() (SNDFILE* file) const noexcept { sf_close (file); }
    };
    using File = std::unique_ptr<SNDFILE, CloseFile>;

    constexpr sf_count_t framesPerRead = 65536;
} // namespace

std::optional<Audio> readAudio (const std::string& path, std::string& error)
{
    std::error_code ec;
    if (! std::filesystem::exists (path, ec))
    {
        error = "no such file";
        return std::nullopt;
    }
    if (std::filesystem::is_directory (path, ec))
    {
        error = "is a folder, not an audio file";
        return std::nullopt;
    }

    SF_INFO info {};
    File file (sf_open (path.c_str(), SFM_READ, &info));
    if (file == nullptr)
    {
        const int code = sf_error (nullptr);
        error = code == SF_ERR_UNRECOGNISED_FORMAT ? "not an audio format this program can read"
                                                   : std::string ("cannot be read: ") + sf_strerror (nullptr);
        return std::nullopt;
    }
    if (info.channels > 2)
    {
        error = "has " + std::to_string (info.channels) + " channels; only mono and stereo files can be mastered";
        return std::nullopt;
    }

    // Some formats (MP3) do not know their length in advance, so frames are read until the end.
    std::vector<float> interleaved;
    std::vector<float> block ((size_t) (framesPerRead * info.channels));
    for (;;)
    {
        const sf_count_t got = sf_readf_float (file.get(), block.data(), framesPerRead);
        if (got <= 0)
            break;
        interleaved.insert (interleaved.end(), block.begin(), block.begin() + got * info.channels);
    }
    if (sf_error (file.get()) != SF_ERR_NO_ERROR)
    {
        error = std::string ("cannot be read: ") + sf_strerror (file.get());
        return std::nullopt;
    }

    Audio audio;
    audio.sampleRate = info.samplerate;
    const int frames = (int) (interleaved.size() / (size_t) info.channels);
    audio.samples.setSize (info.channels, frames);
    for (int ch = 0; ch < info.channels; ++ch)
    {
        float* out = audio.samples.getWritePointer (ch);
        for (int i = 0; i < frames; ++i)
            out[i] = interleaved[(size_t) (i * info.channels + ch)];
    }
    return audio;
}

bool writeThroughTemporary (const std::string& path, const std::function<bool (const std::filesystem::path&)>& write, std::string& error)
{
    const auto target = std::filesystem::path (path);
    std::string name (".");
    name.append (target.filename().string());
    name.append (".part");
    const auto temporary = target.parent_path() / name;

    std::error_code ec;
    if (write (temporary))
    {
        std::filesystem::rename (temporary, target, ec);
        if (! ec)
            return true;
        error = "cannot rename " + temporary.string() + " to " + target.string() + ": " + ec.message();
    }
    std::filesystem::remove (temporary, ec);
    return false;
}

bool writeWav (const std::string& path, const Audio& audio, SampleFormat format, std::string& error)
{
    SF_INFO info {};
    info.samplerate = (int) audio.sampleRate;
    info.channels = audio.samples.getNumChannels();
    info.format = SF_FORMAT_WAV | (format == SampleFormat::pcm24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);

    return writeThroughTemporary (
        path, [&] (const std::filesystem::path& temporary)
        {
        File file (sf_open (temporary.c_str(), SFM_WRITE, &info));
        if (file == nullptr)
        {
            error = std::string ("cannot write ") + temporary.string() + ": " + sf_strerror (nullptr);
            return false;
        }
        // Samples outside full scale are clipped rather than wrapped in integer formats.
        sf_command (file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

        const int frames = audio.samples.getNumSamples();
        std::vector<float> interleaved ((size_t) (frames * info.channels));
        for (int ch = 0; ch < info.channels; ++ch)
        {
            const float* in = audio.samples.getReadPointer (ch);
            for (int i = 0; i < frames; ++i)
                interleaved[(size_t) (i * info.channels + ch)] = in[i];
        }
        if (sf_writef_float (file.get(), interleaved.data(), frames) == frames)
            return true;
        error = std::string ("cannot write ") + temporary.string() + ": " + sf_strerror (file.get());
        return false; },
        error);
}

} // namespace plenth::master

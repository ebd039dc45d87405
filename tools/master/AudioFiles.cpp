// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace plenth::master
{
namespace
{
    struct CloseFile
    {
        void operator() (SNDFILE* file) const noexcept { sf_close (file); }
    };
    using File = std::unique_ptr<SNDFILE, CloseFile>;

    File openForReading (const std::string& path, SF_INFO& info, std::string& error)
    {
        info = {};
        File file (sf_open (path.c_str(), SFM_READ, &info));
        if (file == nullptr)
            error = sf_error (nullptr) == SF_ERR_UNRECOGNISED_FORMAT ? "not an audio format this program can read"
                                                                     : std::string ("cannot be read: ") + sf_strerror (nullptr);
        return file;
    }

    /** A file read through libsndfile, interleaved frames taken apart into channels. */
    class FileSource final : public SampleSource
    {
    public:
        FileSource (std::string filePath, File openFile, const SF_INFO& fileInfo)
            : path (std::move (filePath))
            , file (std::move (openFile))
            , info (fileInfo)
        {
        }

        int numChannels() const override { return info.channels; }
        double sampleRate() const override { return info.samplerate; }
        std::int64_t expectedFrames() const override { return info.frames; }
        int fileFormat() const override { return info.format; }

        int read (juce::AudioBuffer<float>& block, int frames, std::string& error) override
        {
            frames = std::min (frames, block.getNumSamples());
            interleaved.resize ((size_t) (frames * info.channels));
            // Some formats (MP3) do not know their length in advance: frames come until the end.
            sf_count_t got = 0;
            while (got < frames)
            {
                const sf_count_t n = sf_readf_float (file.get(), interleaved.data() + got * info.channels, frames - got);
                if (n <= 0)
                    break;
                got += n;
            }
            if (sf_error (file.get()) != SF_ERR_NO_ERROR)
            {
                error = std::string ("cannot be read: ") + sf_strerror (file.get());
                return -1;
            }
            for (int ch = 0; ch < info.channels; ++ch)
            {
                float* out = block.getWritePointer (ch);
                for (sf_count_t i = 0; i < got; ++i)
                    out[i] = interleaved[(size_t) (i * info.channels + ch)];
            }
            return (int) got;
        }

        bool rewind (std::string& error) override
        {
            if (sf_seek (file.get(), 0, SEEK_SET) == 0)
                return true;
            // A stream that cannot seek is opened afresh.
            file.reset();
            SF_INFO again {};
            file = openForReading (path, again, error);
            return file != nullptr;
        }

    private:
        std::string path;
        File file;
        SF_INFO info;
        std::vector<float> interleaved;
    };

    // readAudio keeps the whole file, so the size of its reads matters only for speed
    constexpr int framesPerWholeFileRead = 65536;
} // namespace

std::unique_ptr<SampleSource> openAudioFile (const std::string& path, std::string& error)
{
    std::error_code ec;
    if (! std::filesystem::exists (path, ec))
    {
        error = "no such file";
        return nullptr;
    }
    if (std::filesystem::is_directory (path, ec))
    {
        error = "is a folder, not an audio file";
        return nullptr;
    }

    SF_INFO info {};
    File file = openForReading (path, info, error);
    if (file == nullptr)
        return nullptr;
    if (info.channels > 2)
    {
        error = "has " + std::to_string (info.channels) + " channels; only mono and stereo files can be mastered";
        return nullptr;
    }
    return std::make_unique<FileSource> (path, std::move (file), info);
}

int BufferSource::read (juce::AudioBuffer<float>& block, int frames, std::string&)
{
    const int n = std::min ({ frames, block.getNumSamples(), audio.samples.getNumSamples() - position });
    for (int ch = 0; ch < audio.samples.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, audio.samples, ch, position, n);
    position += n;
    return n;
}

bool BufferSink::write (const juce::AudioBuffer<float>& block, int start, int frames, std::string& error)
{
    if (position + frames > buffer.getNumSamples())
    {
        error = "more samples than the buffer holds";
        return false;
    }
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.copyFrom (ch, position, block, ch, start, frames);
    position += frames;
    return true;
}

std::optional<Audio> readAudio (const std::string& path, std::string& error)
{
    auto source = openAudioFile (path, error);
    if (source == nullptr)
        return std::nullopt;

    const int channels = source->numChannels();
    std::vector<std::vector<float>> samples ((size_t) channels);
    juce::AudioBuffer<float> block (channels, framesPerWholeFileRead);
    int got = 0;
    while ((got = source->read (block, framesPerWholeFileRead, error)) > 0)
        for (int ch = 0; ch < channels; ++ch)
            samples[(size_t) ch].insert (samples[(size_t) ch].end(), block.getReadPointer (ch), block.getReadPointer (ch) + got);
    if (got < 0)
        return std::nullopt;

    Audio audio;
    audio.sampleRate = source->sampleRate();
    audio.samples.setSize (channels, (int) samples[0].size());
    for (int ch = 0; ch < channels; ++ch)
        audio.samples.copyFrom (ch, 0, samples[(size_t) ch].data(), audio.samples.getNumSamples());
    return audio;
}

bool writeThroughTemporary (const std::string& path, const std::function<bool (const std::filesystem::path&)>& write, std::string& error)
{
    const auto target = std::filesystem::path (path);
    // hidden, and ending as the file does, for what reads a file's kind from its name
    std::string name (".");
    name.append (target.stem().string());
    name.append (".part");
    name.append (target.extension().string());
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

} // namespace plenth::master

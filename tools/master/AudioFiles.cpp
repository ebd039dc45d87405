// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"
#include "Platform.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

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
        File file (openSoundFile (pathOf (path), SFM_READ, &info));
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
    if (! std::filesystem::exists (pathOf (path), ec))
    {
        error = "no such file";
        return nullptr;
    }
    if (std::filesystem::is_directory (pathOf (path), ec))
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

namespace
{
    /** A new, empty file beside target that no other run can have chosen: hidden, and ending
        as the target does, for what reads a file's kind from its name. */
    std::optional<std::filesystem::path> createTemporaryBeside (const std::filesystem::path& target, std::string& error)
    {
        static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        thread_local std::mt19937 random { std::random_device {}() };
        std::uniform_int_distribution<size_t> pick (0, sizeof letters - 2);
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            std::string hidden (".");
            hidden.append (textOf (target.stem())).append (".part-");
            for (int i = 0; i < 6; ++i)
                hidden += letters[pick (random)];
            hidden.append (textOf (target.extension()));
            const auto name = target.parent_path() / pathOf (hidden);
            switch (createNewFile (name, error))
            {
                case FileOutcome::done:
                    return name;
                case FileOutcome::exists:
                    continue;
                case FileOutcome::failed:
                    error = "cannot create a file beside " + textOf (target) + ": " + error;
                    return std::nullopt;
            }
        }
        error = "cannot create a file beside " + textOf (target) + ": every name tried exists";
        return std::nullopt;
    }

    /** Moves the finished file into place; an existing file is replaced only if asked. */
    bool moveIntoPlace (const std::filesystem::path& temporary, const std::filesystem::path& target, bool replace, std::string& error)
    {
        switch (moveFile (temporary, target, replace, error))
        {
            case FileOutcome::done:
                return true;
            case FileOutcome::exists:
                error = textOf (target) + " exists; use --force to replace it";
                return false;
            case FileOutcome::failed:
                break;
        }
        error = "cannot rename " + textOf (temporary) + " to " + textOf (target) + ": " + error;
        return false;
    }
} // namespace

bool writeThroughTemporary (const std::string& path, bool replace, const std::function<bool (const std::filesystem::path&)>& write, std::string& error)
{
    const auto target = pathOf (path);
    const auto temporary = createTemporaryBeside (target, error);
    if (! temporary)
        return false;
    if (write (*temporary) && moveIntoPlace (*temporary, target, replace, error))
        return true;
    std::error_code ec;
    std::filesystem::remove (*temporary, ec);
    return false;
}

} // namespace plenth::master

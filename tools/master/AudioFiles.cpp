// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"
#include "FileEnds.h"
#include "NewFile.h"
#include "Platform.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

    /** Why libsndfile could not open a file, in this program's words. */
    std::string whyNotOpened()
    {
        switch (sf_error (nullptr))
        {
            case SF_ERR_UNRECOGNISED_FORMAT:
                return "not an audio format this program can read";
            case SF_ERR_SYSTEM:
                return "cannot be read: the system refused it";
            case SF_ERR_UNSUPPORTED_ENCODING:
                return "holds its samples in an encoding this program cannot read";
            default:
                return "is damaged or cut short: its header cannot be read";
        }
    }

    /** libsndfile on a descriptor, which it closes. */
    File openThrough (int descriptor, SF_INFO& info, std::string& error)
    {
        info = {};
        File file (sf_open_fd (descriptor, SFM_READ, &info, SF_TRUE));
        if (file == nullptr)
            error = whyNotOpened();
        return file;
    }

    /** An input as it is now on disk: a regular file, read through the descriptor it was
        checked with. */
    File openForReading (const std::string& path, SF_INFO& info, FileId& id, std::string& error)
    {
        const auto input = openInput (pathOf (path), error);
        if (! input)
            return nullptr;
        id = input->id;
        return openThrough (input->descriptor, info, error);
    }

    /** A file read through libsndfile, interleaved frames taken apart into channels. */
    class FileSource final : public SampleSource
    {
    public:
        FileSource (std::string filePath, File openFile, const SF_INFO& fileInfo, FileId fileId, StatedLength length)
            : path (std::move (filePath))
            , file (std::move (openFile))
            , info (fileInfo)
            , id (fileId)
            , stated (length)
        {
        }

        int numChannels() const override { return info.channels; }
        double sampleRate() const override { return info.samplerate; }
        std::int64_t expectedFrames() const override { return info.frames; }
        int fileFormat() const override { return info.format; }
        std::optional<FileId> fileId() const override { return id; }
        StatedLength statedLength() const override { return stated; }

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
            // A stream that cannot seek is opened afresh: the same file, or none.
            file.reset();
            SF_INFO again {};
            FileId now;
            file = openForReading (path, again, now, error);
            if (file != nullptr && now != id)
            {
                file.reset();
                error = "was replaced by another file while it was mastered";
            }
            return file != nullptr;
        }

    private:
        std::string path;
        File file;
        SF_INFO info;
        FileId id;
        StatedLength stated;
        std::vector<float> interleaved;
    };

    // readAudio keeps the whole file, so the size of its reads matters only for speed
    constexpr int framesPerWholeFileRead = 65536;
} // namespace

std::unique_ptr<SampleSource> openAudioFile (const std::string& path, std::string& error)
{
    const auto input = openInput (pathOf (path), error);
    if (! input)
        return nullptr;
    SF_INFO info {};
    File file = openThrough (input->descriptor, info, error);
    if (file == nullptr)
        return nullptr;
    if (info.channels > 2)
    {
        error = "has " + std::to_string (info.channels) + " channels; only mono and stereo files can be mastered";
        return nullptr;
    }
    // what the header says of the length, read through the descriptor libsndfile reads
    const auto stated = statedLength (input->descriptor, info.format, info.frames);
    return std::make_unique<FileSource> (path, std::move (file), info, input->id, stated);
}

std::unique_ptr<SampleSource> openWrittenAudio (const NewFile& file, const std::string& name, std::string& error)
{
    const int descriptor = duplicateFromStart (file.descriptor());
    if (descriptor < 0)
    {
        error = "cannot read " + name + " back";
        return nullptr;
    }
    SF_INFO info {};
    File opened = openThrough (descriptor, info, error);
    if (opened == nullptr)
        return nullptr;
    return std::make_unique<FileSource> (name, std::move (opened), info, FileId {}, StatedLength {});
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

} // namespace plenth::master

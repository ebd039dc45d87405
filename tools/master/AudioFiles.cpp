// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

namespace
{
    /** The process's file mode mask, read once before any thread runs: mkstemp's files are
        private, a finished one gets the mode any new file would. */
    const mode_t fileModeMask = []
    {
        const mode_t mask = ::umask (0);
        ::umask (mask);
        return mask;
    }();

    /** A new, empty file beside target that no other run can have chosen: hidden, and ending
        as the target does, for what reads a file's kind from its name. */
    std::optional<std::filesystem::path> createTemporaryBeside (const std::filesystem::path& target, std::string& error)
    {
        const auto extension = target.extension().string();
        std::string hidden (".");
        hidden.append (target.stem().string()).append (".part-XXXXXX").append (extension);
        std::string name = (target.parent_path() / hidden).string();
        const int fd = ::mkstemps (name.data(), (int) extension.size());
        if (fd < 0)
        {
            error = "cannot create a file beside " + target.string() + ": " + std::strerror (errno);
            return std::nullopt;
        }
        ::fchmod (fd, 0666 & ~fileModeMask);
        ::close (fd);
        return std::filesystem::path (name);
    }

    /** Moves the finished file into place; an existing file is replaced only if asked. */
    bool moveIntoPlace (const std::filesystem::path& temporary, const std::filesystem::path& target, bool replace, std::string& error)
    {
        int failed = replace ? ::rename (temporary.c_str(), target.c_str())
                             : ::renameat2 (AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (failed != 0 && ! replace && (errno == EINVAL || errno == ENOSYS))
            // a file system without the flag: a link fails just as surely on an existing file
            failed = ::link (temporary.c_str(), target.c_str()) == 0 ? ::unlink (temporary.c_str()) : -1;
        if (failed == 0)
            return true;
        error = errno == EEXIST ? target.string() + " exists; use --force to replace it"
                                : "cannot rename " + temporary.string() + " to " + target.string() + ": " + std::strerror (errno);
        return false;
    }
} // namespace

bool writeThroughTemporary (const std::string& path, bool replace, const std::function<bool (const std::filesystem::path&)>& write, std::string& error)
{
    const auto target = std::filesystem::path (path);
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

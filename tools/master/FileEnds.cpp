// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "FileEnds.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#ifdef _WIN32
    #include <io.h>
#else
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace plenth::master
{
namespace
{
    /** Up to size bytes from offset: what the file holds there. */
    std::vector<unsigned char> bytesAt (int descriptor, std::int64_t offset, std::size_t size)
    {
        std::vector<unsigned char> bytes (size);
#ifdef _WIN32
        if (_lseeki64 (descriptor, offset, SEEK_SET) != offset)
            return {};
        const int got = _read (descriptor, bytes.data(), (unsigned) size);
#else
        const auto got = ::pread (descriptor, bytes.data(), size, (off_t) offset);
#endif
        bytes.resize (got > 0 ? (std::size_t) got : 0);
        return bytes;
    }

    std::int64_t sizeOf (int descriptor)
    {
#ifdef _WIN32
        return _lseeki64 (descriptor, 0, SEEK_END);
#else
        struct stat status
        {
        };
        return ::fstat (descriptor, &status) == 0 ? (std::int64_t) status.st_size : 0;
#endif
    }

    std::uint64_t little (const unsigned char* p, int bytes)
    {
        std::uint64_t value = 0;
        for (int i = bytes; --i >= 0;)
            value = (value << 8) | p[i];
        return value;
    }

    std::uint64_t big (const unsigned char* p, int bytes)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | p[i];
        return value;
    }

    /** A WAV's (or RF64's) data chunk in frames of its fmt chunk's block, if its samples are
        plain PCM or float; the chunks are walked from the header, as far as the file goes. */
    std::optional<std::int64_t> wavFrames (int descriptor)
    {
        const auto head = bytesAt (descriptor, 0, 12);
        if (head.size() < 12 || std::memcmp (head.data() + 8, "WAVE", 4) != 0)
            return std::nullopt;
        const bool rf64 = std::memcmp (head.data(), "RF64", 4) == 0 || std::memcmp (head.data(), "BW64", 4) == 0;
        std::uint64_t dataSize64 = 0, block = 0;
        bool plain = false;
        for (std::int64_t at = 12, end = sizeOf (descriptor); at + 8 <= end;)
        {
            const auto chunk = bytesAt (descriptor, at, 8 + 16);
            if (chunk.size() < 8)
                break;
            const auto size = little (chunk.data() + 4, 4);
            if (std::memcmp (chunk.data(), "ds64", 4) == 0 && chunk.size() >= 8 + 16)
                dataSize64 = little (chunk.data() + 8 + 8, 8);
            else if (std::memcmp (chunk.data(), "fmt ", 4) == 0 && chunk.size() >= 8 + 14)
            {
                const auto tag = little (chunk.data() + 8, 2);
                plain = tag == 1 || tag == 3 || tag == 0xfffe; // PCM, float, extensible
                block = little (chunk.data() + 8 + 12, 2);
            }
            else if (std::memcmp (chunk.data(), "data", 4) == 0)
            {
                const auto bytes = rf64 && size == 0xffffffffu ? dataSize64 : size;
                // a writer that could not come back for the length leaves it 0 or all ones
                if (! plain || block == 0 || bytes == 0 || (! rf64 && bytes == 0xffffffffu))
                    return std::nullopt;
                return (std::int64_t) (bytes / block);
            }
            at += 8 + (std::int64_t) size + (std::int64_t) (size & 1);
        }
        return std::nullopt;
    }

    /** The sample frames an AIFF's COMM chunk names. */
    std::optional<std::int64_t> aiffFrames (int descriptor)
    {
        const auto head = bytesAt (descriptor, 0, 12);
        if (head.size() < 12 || std::memcmp (head.data(), "FORM", 4) != 0)
            return std::nullopt;
        for (std::int64_t at = 12, end = sizeOf (descriptor); at + 8 <= end;)
        {
            const auto chunk = bytesAt (descriptor, at, 8 + 6);
            if (chunk.size() < 8)
                break;
            const auto size = big (chunk.data() + 4, 4);
            if (std::memcmp (chunk.data(), "COMM", 4) == 0 && chunk.size() >= 8 + 6)
                return (std::int64_t) big (chunk.data() + 8 + 2, 4);
            at += 8 + (std::int64_t) size + (std::int64_t) (size & 1);
        }
        return std::nullopt;
    }

    /** Whether an Ogg stream's last page is missing: the file ends inside a page, or after a
        page that does not say it is the last (the end-of-stream flag). */
    bool oggLastPageMissing (int descriptor)
    {
        constexpr std::int64_t mostPage = 27 + 255 + 255 * 255;
        const auto size = sizeOf (descriptor);
        const auto from = std::max<std::int64_t> (0, size - 2 * mostPage);
        const auto tail = bytesAt (descriptor, from, (std::size_t) (size - from));
        for (std::size_t at = tail.size() < 27 ? 0 : tail.size() - 27 + 1; at-- > 0;)
        {
            if (std::memcmp (tail.data() + at, "OggS", 4) != 0 || tail[at + 4] != 0)
                continue;
            const std::size_t segments = tail[at + 26];
            if (at + 27 + segments > tail.size())
                return true;
            std::size_t length = 27 + segments;
            for (std::size_t s = 0; s < segments; ++s)
                length += tail[at + 27 + s];
            const bool endOfStream = (tail[at + 5] & 0x04) != 0;
            return at + length > tail.size() || ! endOfStream;
        }
        return false;
    }
} // namespace

StatedLength statedLength (int descriptor, int format, std::int64_t libsndfileFrames)
{
#ifdef _WIN32
    // reading here moves the descriptor, which libsndfile reads through too: put back after
    struct PutBack
    {
        int descriptor;
        std::int64_t at = _telli64 (descriptor);
        ~PutBack() { _lseeki64 (descriptor, at, SEEK_SET); }
    } putBack { descriptor };
#endif
    StatedLength stated;
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            stated.frames = wavFrames (descriptor);
            break;
        case SF_FORMAT_AIFF:
            stated.frames = aiffFrames (descriptor);
            break;
        case SF_FORMAT_FLAC:
            // libsndfile's count is the header's (STREAMINFO), unknown if 0
            if (libsndfileFrames > 0 && libsndfileFrames < std::numeric_limits<sf_count_t>::max())
                stated.frames = libsndfileFrames;
            break;
        case SF_FORMAT_OGG:
            stated.lastPageMissing = oggLastPageMissing (descriptor);
            break;
        default:
            break;
    }
    return stated;
}

} // namespace plenth::master

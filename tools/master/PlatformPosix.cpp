// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform.h"
#include "PosixFiles.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plenth::master
{
std::vector<std::string> argumentsOf (int argc, char** argv) { return { argv + 1, argv + argc }; }

bool preparesConsole (std::FILE* stream) { return isatty (fileno (stream)) != 0; }

int terminalColumns()
{
    winsize size {};
    return ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

FileKind kindOf (const std::filesystem::path& path, bool followLinks)
{
    struct stat status
    {
    };
    if ((followLinks ? ::stat (path.c_str(), &status) : ::lstat (path.c_str(), &status)) != 0)
        return FileKind::missing;
    return kindOfMode (status.st_mode);
}

std::optional<FileId> fileIdOf (const std::filesystem::path& path)
{
    struct stat status
    {
    };
    if (::stat (path.c_str(), &status) != 0)
        return std::nullopt;
    return idOf (status);
}

std::string comparableName (const std::string& utf8) { return utf8; }

std::optional<OpenInput> openInput (const std::filesystem::path& path, std::string& error)
{
    // not blocking, so that a FIFO is refused rather than waited on
    const int descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
    {
        error = errno == ENOENT ? "no such file" : std::string ("cannot be read: ") + std::strerror (errno);
        return std::nullopt;
    }
    struct stat status
    {
    };
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        error = "is " + kindWords (kindOfMode (status.st_mode)) + ", not an audio file";
        ::close (descriptor);
        return std::nullopt;
    }
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
    return OpenInput { descriptor, idOf (status) };
}

int duplicateFromStart (int descriptor)
{
    const int copy = ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0)
        ::lseek (copy, 0, SEEK_SET);
    return copy;
}

void closeDescriptor (int descriptor) { ::close (descriptor); }

bool writeAll (int descriptor, const void* bytes, std::size_t size)
{
    const auto* next = static_cast<const char*> (bytes);
    while (size > 0)
    {
        const auto written = ::write (descriptor, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        size -= (std::size_t) written;
    }
    return true;
}

} // namespace plenth::master

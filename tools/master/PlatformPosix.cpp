// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plenth::master
{
namespace
{
    FileOutcome failedWith (std::string& error)
    {
        error = std::strerror (errno);
        return FileOutcome::failed;
    }
} // namespace

std::vector<std::string> argumentsOf (int argc, char** argv) { return { argv + 1, argv + argc }; }

bool preparesConsole (std::FILE* stream) { return isatty (fileno (stream)) != 0; }

int terminalColumns()
{
    winsize size {};
    return ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

SNDFILE* openSoundFile (const std::filesystem::path& path, int mode, SF_INFO* info) { return sf_open (path.c_str(), mode, info); }

std::optional<std::string> fileIdentity (const std::filesystem::path& path)
{
    struct stat status
    {
    };
    if (::stat (path.c_str(), &status) != 0)
        return std::nullopt;
    return "inode " + std::to_string (status.st_dev) + ":" + std::to_string (status.st_ino);
}

FileOutcome createNewFile (const std::filesystem::path& file, std::string& error)
{
    const int fd = ::open (file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? FileOutcome::exists : failedWith (error);
    ::close (fd);
    return FileOutcome::done;
}

FileOutcome moveFile (const std::filesystem::path& from, const std::filesystem::path& to, bool replace, std::string& error)
{
    int failed = replace ? ::rename (from.c_str(), to.c_str()) : ::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (failed != 0 && ! replace && (errno == EINVAL || errno == ENOSYS))
        // a file system without the flag: a link fails just as surely on an existing file
        failed = ::link (from.c_str(), to.c_str()) == 0 ? ::unlink (from.c_str()) : -1;
    if (failed == 0)
        return FileOutcome::done;
    return errno == EEXIST ? FileOutcome::exists : failedWith (error);
}

} // namespace plenth::master

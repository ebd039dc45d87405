// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform.h"
#include "WindowsFiles.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace plenth::master
{
namespace
{
    std::string utf8Of (const wchar_t* text)
    {
        const int bytes = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        std::string utf8 ((size_t) std::max (bytes - 1, 0), '\0');
        if (bytes > 1)
            WideCharToMultiByte (CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
        return utf8;
    }
} // namespace

std::string lastWindowsError()
{
    wchar_t* text = nullptr;
    FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                    GetLastError(), 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
    std::string message = text != nullptr ? utf8Of (text) : "error " + std::to_string (GetLastError());
    LocalFree (text);
    while (! message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

// main's argv is in the system's code page, which cannot hold every name: the wide command
// line can.
std::vector<std::string> argumentsOf (int, char**)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW (GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back (utf8Of (wide[i]));
    LocalFree (wide);
    return arguments;
}

bool preparesConsole (std::FILE* stream)
{
    SetConsoleOutputCP (CP_UTF8);
    const auto handle = reinterpret_cast<HANDLE> (_get_osfhandle (_fileno (stream)));
    DWORD mode = 0;
    if (! GetConsoleMode (handle, &mode))
        return false; // a file or a pipe
    // a console that cannot move the cursor gets plain lines
    return SetConsoleMode (handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int terminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (! GetConsoleScreenBufferInfo (GetStdHandle (STD_ERROR_HANDLE), &info))
        return 80;
    return std::max (1, (int) (info.srWindow.Right - info.srWindow.Left + 1));
}

FileKind examine (const std::filesystem::path& path, bool followLinks, FileId* id)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE file = CreateFileW (path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_INVALID_NAME
                   ? FileKind::missing
                   : FileKind::device;
    BY_HANDLE_FILE_INFORMATION info {};
    const DWORD type = GetFileType (file);
    const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle (file, &info);
    CloseHandle (file);
    if (! known) // NUL, CON, COM1, a pipe
        return type == FILE_TYPE_PIPE ? FileKind::pipe : FileKind::device;
    if (id != nullptr)
        *id = idOf (info);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && ! followLinks)
        return FileKind::link;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::file;
}

FileKind kindOf (const std::filesystem::path& path, bool followLinks) { return examine (path, followLinks, nullptr); }

std::optional<FileId> fileIdOf (const std::filesystem::path& path)
{
    FileId id;
    if (examine (path, true, &id) == FileKind::missing)
        return std::nullopt;
    return id;
}

// NTFS and FAT compare names whatever their case
std::string comparableName (const std::string& utf8)
{
    auto wide = pathOf (utf8).native();
    CharLowerBuffW (wide.data(), (DWORD) wide.size());
    return textOf (std::filesystem::path (wide));
}

std::optional<OpenInput> openInput (const std::filesystem::path& path, std::string& error)
{
    const HANDLE file = CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        error = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? "no such file" : "cannot be read: " + lastWindowsError();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    const DWORD type = GetFileType (file);
    if (type != FILE_TYPE_DISK || ! GetFileInformationByHandle (file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        error = std::string ("is ") + ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "a folder" : type == FILE_TYPE_PIPE ? "a pipe"
                                                                                                                                     : "a device")
                + ", not an audio file";
        CloseHandle (file);
        return std::nullopt;
    }
    const int descriptor = _open_osfhandle ((intptr_t) file, _O_RDONLY | _O_BINARY);
    if (descriptor < 0)
    {
        CloseHandle (file);
        error = "cannot be read";
        return std::nullopt;
    }
    return OpenInput { descriptor, idOf (info) };
}

int duplicateFromStart (int descriptor)
{
    const int copy = _dup (descriptor);
    if (copy >= 0)
        _lseeki64 (copy, 0, SEEK_SET);
    return copy;
}

void closeDescriptor (int descriptor) { _close (descriptor); }

bool writeAll (int descriptor, const void* bytes, std::size_t size)
{
    const auto* next = static_cast<const char*> (bytes);
    while (size > 0)
    {
        const unsigned chunk = (unsigned) std::min<std::size_t> (size, 1 << 30);
        const int written = _write (descriptor, next, chunk);
        if (written <= 0)
            return false;
        next += written;
        size -= (std::size_t) written;
    }
    return true;
}

} // namespace plenth::master

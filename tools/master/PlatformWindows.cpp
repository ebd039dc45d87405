// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform.h"

#ifndef NOMINMAX
    #define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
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

    /** What Windows says of its last error, in its own words. */
    std::string lastError()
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

    bool isExistsError (DWORD code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

    FileOutcome failedWith (std::string& error)
    {
        if (isExistsError (GetLastError()))
            return FileOutcome::exists;
        error = lastError();
        return FileOutcome::failed;
    }
} // namespace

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

SNDFILE* openSoundFile (const std::filesystem::path& path, int mode, SF_INFO* info) { return sf_wchar_open (path.c_str(), mode, info); }

std::optional<std::string> fileIdentity (const std::filesystem::path& path)
{
    // FILE_FLAG_BACKUP_SEMANTICS: folders open too
    const HANDLE file = CreateFileW (path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = GetFileInformationByHandle (file, &info) != 0;
    CloseHandle (file);
    if (! known)
        return std::nullopt;
    const auto index = ((std::uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return "file " + std::to_string (info.dwVolumeSerialNumber) + ":" + std::to_string (index);
}

FileOutcome createNewFile (const std::filesystem::path& file, std::string& error)
{
    const HANDLE handle = CreateFileW (file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failedWith (error);
    CloseHandle (handle);
    return FileOutcome::done;
}

FileOutcome moveFile (const std::filesystem::path& from, const std::filesystem::path& to, bool replace, std::string& error)
{
    // without MOVEFILE_REPLACE_EXISTING the move itself refuses an existing target
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW (from.c_str(), to.c_str(), flags) ? FileOutcome::done : failedWith (error);
}

} // namespace plenth::master

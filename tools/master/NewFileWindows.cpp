// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "NewFile.h"
#include "UnfinishedFiles.h"
#include "WindowsFiles.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cwchar>
#include <mutex>
#include <random>

namespace plenth::master
{
namespace
{
    /** The hidden files being made, for the console's handler to remove: a name each. */
    struct Unfinished
    {
        wchar_t name[4096];
    };
    UnfinishedFiles<Unfinished, 128> unfinished;

    /** Ctrl-C, Ctrl-Break and the console's closing: the hidden files go, then the program
        stops as it would have. Their handles let them be deleted while open. */
    BOOL WINAPI removeUnfinished (DWORD)
    {
        unfinished.removeAll ([] (const Unfinished& file)
                              { DeleteFileW (file.name); });
        return FALSE;
    }

    int remember (const std::filesystem::path& name)
    {
        static std::once_flag once;
        std::call_once (once, []
                        { SetConsoleCtrlHandler (removeUnfinished, TRUE); });
        const auto& wide = name.native();
        if (wide.size() >= std::size (Unfinished {}.name))
            return -1;
        return unfinished.remember ([&] (Unfinished& file)
                                    { std::wmemcpy (file.name, wide.c_str(), wide.size() + 1); });
    }

    void forget (int& slot) { unfinished.forget (slot); }

    std::filesystem::path hiddenBeside (const std::filesystem::path& target)
    {
        static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        thread_local std::mt19937 random { std::random_device {}() };
        std::uniform_int_distribution<size_t> pick (0, sizeof letters - 2);
        std::string hidden (".");
        hidden.append (textOf (target.stem())).append (".part-");
        for (int i = 0; i < 6; ++i)
            hidden += letters[pick (random)];
        return target.parent_path() / pathOf (hidden + textOf (target.extension()));
    }

} // namespace

struct NewFile::Parts
{
    std::filesystem::path target, hidden;
    int descriptor = -1;
    int slot = -1;
    bool placed = false;
    FileId id;

    ~Parts()
    {
        if (descriptor >= 0)
            _close (descriptor);
        if (! placed)
            DeleteFileW (hidden.c_str());
        forget (slot);
    }
};

NewFile::NewFile (std::unique_ptr<Parts> p)
    : parts (std::move (p))
{
}

NewFile::~NewFile() = default;

int NewFile::descriptor() const { return parts->descriptor; }

std::optional<std::filesystem::path> NewFile::openedByName()
{
    if (parts->descriptor >= 0)
        _close (parts->descriptor);
    parts->descriptor = -1;
    return parts->hidden;
}

std::unique_ptr<NewFile> NewFile::create (const std::filesystem::path& target, std::string& error)
{
    auto parts = std::make_unique<Parts>();
    parts->target = target;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto hidden = hiddenBeside (target);
        // others may read it and delete it (the console's handler does), not write it
        const HANDLE file = CreateFileW (hidden.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
        {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            error = "cannot create a file beside " + textOf (target) + ": " + lastWindowsError();
            return nullptr;
        }
        parts->hidden = hidden;
        parts->slot = remember (hidden);
        parts->descriptor = _open_osfhandle ((intptr_t) file, _O_RDWR | _O_BINARY);
        if (parts->descriptor < 0)
        {
            CloseHandle (file);
            error = "cannot create a file beside " + textOf (target);
            return nullptr;
        }
        BY_HANDLE_FILE_INFORMATION info {};
        if (GetFileInformationByHandle (file, &info))
            parts->id = idOf (info);
        return std::unique_ptr<NewFile> (new NewFile (std::move (parts)));
    }
    error = "cannot create a file beside " + textOf (target) + ": every name tried exists";
    return nullptr;
}

bool NewFile::place (bool replace, RunFiles& runFiles, const std::string& what, std::string& error)
{
    auto& p = *parts;
    const auto shown = textOf (p.target);
    // closed first: Windows moves no file that is open without sharing its deletion
    if (p.descriptor >= 0)
        _close (p.descriptor);
    p.descriptor = -1;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        FileId there;
        const auto kind = examine (p.target, false, &there);
        if (kind != FileKind::missing)
        {
            if (const auto other = runFiles.find (there))
            {
                error = inTheWay (what, shown, *other);
                return false;
            }
            if (! replace)
            {
                error = existsAlready (shown);
                return false;
            }
            if (kind != FileKind::file)
            {
                error = notAFile (shown, kind);
                return false;
            }
        }
        // without MOVEFILE_REPLACE_EXISTING the move itself refuses a name that is taken
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (kind == FileKind::missing ? 0 : MOVEFILE_REPLACE_EXISTING);
        if (MoveFileExW (p.hidden.c_str(), p.target.c_str(), flags))
        {
            p.placed = true;
            forget (p.slot);
            SetFileAttributesW (p.target.c_str(), FILE_ATTRIBUTE_NORMAL);
            runFiles.add (p.id, what + " " + shown);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break; // else something came there meanwhile: look again
    }
    error = "cannot write " + shown + ": " + lastWindowsError();
    return false;
}

} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "NewFile.h"
#include "PosixFiles.h"
#include "UnfinishedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits.h>
#include <mutex>
#include <random>

namespace plenth::master
{
namespace
{
    /** The hidden files being made, for the signal handlers to remove: a folder's descriptor
        and a name in it each. */
    struct Unfinished
    {
        int folder = -1;
        char name[NAME_MAX + 1];
    };
    UnfinishedFiles<Unfinished, 512> unfinished;

    extern "C" void removeUnfinished (int signal)
    {
        unfinished.removeAll ([] (const Unfinished& file)
                              { ::unlinkat (file.folder, file.name, 0); });
        // then stop as the signal would have stopped the program
        std::signal (signal, SIG_DFL);
        std::raise (signal);
    }

    /** The handlers, once; a signal the program was started to ignore (a job in the background
        of a shell, nohup) stays ignored. */
    void catchStops()
    {
        static std::once_flag once;
        std::call_once (once, []
                        {
                            for (const int signal : { SIGINT, SIGTERM, SIGHUP })
                            {
                                struct sigaction before
                                {
                                };
                                if (::sigaction (signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                                    continue;
                                struct sigaction action
                                {
                                };
                                action.sa_handler = removeUnfinished;
                                sigemptyset (&action.sa_mask);
                                ::sigaction (signal, &action, nullptr);
                            } });
    }

    /** Remembers a hidden file for the handlers: its slot, or -1 if every slot is taken (then
        it is only not removed by a signal). */
    int remember (int folder, const std::string& name)
    {
        catchStops();
        if (name.size() > NAME_MAX)
            return -1;
        return unfinished.remember ([&] (Unfinished& file)
                                    {
                                        file.folder = folder;
                                        std::memcpy (file.name, name.c_str(), name.size() + 1); });
    }

    void forget (int& slot) { unfinished.forget (slot); }

    /** A hidden name beside name that no other run chooses: ending as name does, for what
        reads a file's kind from its name. */
    std::string hiddenNameFor (const std::filesystem::path& name)
    {
        static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        thread_local std::mt19937 random { std::random_device {}() };
        std::uniform_int_distribution<size_t> pick (0, sizeof letters - 2);
        std::string hidden (".");
        hidden.append (textOf (name.stem())).append (".part-");
        for (int i = 0; i < 6; ++i)
            hidden += letters[pick (random)];
        return hidden + textOf (name.extension());
    }

    /** The name of the folder's entry that the file system took name for: name itself, or on
        a disk that does not tell upper from lower case (FAT, exFAT, CIFS), the one it matched. */
    std::string entryTakenFor (int folder, const std::string& name)
    {
        const int listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* entries = listing >= 0 ? ::fdopendir (listing) : nullptr;
        if (entries == nullptr)
        {
            if (listing >= 0)
                ::close (listing);
            return name;
        }
        std::string matched = name;
        for (const dirent* entry; (entry = ::readdir (entries)) != nullptr;)
        {
            if (name == entry->d_name)
            {
                matched = name;
                break;
            }
            if (::strcasecmp (name.c_str(), entry->d_name) == 0)
                matched = entry->d_name;
        }
        ::closedir (entries);
        return matched;
    }

    /** Whether name is a hidden name hiddenNameFor gives for target. */
    bool isHiddenNameFor (const std::string& name, const std::filesystem::path& target)
    {
        std::string stem (".");
        stem.append (textOf (target.stem())).append (".part-");
        const auto ending = textOf (target.extension());
        return name.size() == stem.size() + 6 + ending.size() && name.starts_with (stem) && name.ends_with (ending);
    }

    /** Removes the unfinished files of target that a run stopped outright (SIGKILL, a power
        cut) left in folder: each is locked for as long as a run makes it, so one that can be
        locked is nobody's. */
    void removeAbandoned (int folder, const std::filesystem::path& target)
    {
        const int listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* entries = listing >= 0 ? ::fdopendir (listing) : nullptr;
        if (entries == nullptr)
        {
            if (listing >= 0)
                ::close (listing);
            return;
        }
        for (const dirent* entry; (entry = ::readdir (entries)) != nullptr;)
        {
            if (! isHiddenNameFor (entry->d_name, target))
                continue;
            const int file = ::openat (folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat status
            {
            };
            if (file >= 0 && ::fstat (file, &status) == 0 && S_ISREG (status.st_mode) && ::flock (file, LOCK_EX | LOCK_NB) == 0)
                ::unlinkat (folder, entry->d_name, 0);
            if (file >= 0)
                ::close (file);
        }
        ::closedir (entries);
    }

    bool cannotExchange (int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }
    bool cannotLink (int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK || error == EXDEV; }
} // namespace

struct NewFile::Parts
{
    int folder = -1;         // the folder it goes into
    int descriptor = -1;     // the file itself
    std::string name;        // its name in the folder, once placed
    std::string shown;       // the target as the user named it
    std::string folderPlace; // the folder, as the run's files are known by where they are
    std::string hidden;      // a name it has meanwhile, if any
    int slot = -1;           // where the signal handlers know the hidden name
    bool placed = false;

    ~Parts()
    {
        if (descriptor >= 0)
            ::close (descriptor);
        if (! hidden.empty() && ! placed)
            ::unlinkat (folder, hidden.c_str(), 0);
        forget (slot);
        if (folder >= 0)
            ::close (folder);
    }

    /** Gives the nameless file a hidden name in its folder: 0 or the error. */
    int nameHidden()
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto candidate = hiddenNameFor (pathOf (shown).filename());
            if (linkInto (candidate) != 0)
            {
                if (errno == EEXIST)
                    continue;
                return errno;
            }
            hidden = candidate;
            slot = remember (folder, hidden);
            return 0;
        }
        return EEXIST;
    }

    /** Links the nameless file under name, never over a file there: 0 or -1 with errno. */
    int linkInto (const std::string& as) const
    {
        char self[64];
        std::snprintf (self, sizeof self, "/proc/self/fd/%d", descriptor);
        if (::linkat (AT_FDCWD, self, folder, as.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != ENOENT) // no /proc: the descriptor itself, which needs more rights
            return -1;
        return ::linkat (descriptor, "", folder, as.c_str(), AT_EMPTY_PATH);
    }

    /** Takes name while nothing has it: 0, EEXIST if something does, or another error. */
    int takeFreeName()
    {
        if (hidden.empty())
            return linkInto (name) == 0 ? 0 : errno;
        if (::renameat2 (folder, hidden.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (! cannotExchange (errno))
            return errno;
        // a file system without the flag: a link fails as surely on an existing name
        if (::linkat (folder, hidden.c_str(), folder, name.c_str(), 0) == 0)
        {
            ::unlinkat (folder, hidden.c_str(), 0);
            return 0;
        }
        if (! cannotLink (errno))
            return errno;
        // nor links (FAT): the name is taken by an empty file made only if none is there, and
        // the finished file renamed over it at once
        const int reserved = ::openat (folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (reserved < 0)
            return errno;
        ::close (reserved);
        return ::renameat (folder, hidden.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
    }

    /** Puts the file over what is under name, a regular file whose identity was there: 0,
        EAGAIN if what was there changed meanwhile (nothing replaced), or another error. */
    int replace (const FileId& there)
    {
        if (hidden.empty())
            if (const int error = nameHidden(); error != 0)
                return error;
        if (::renameat2 (folder, hidden.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0)
        {
            if (! cannotExchange (errno))
                return errno;
            // no swapping on this file system: what was there was looked at just before
            return ::renameat (folder, hidden.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
        }
        // swapped: what now has the hidden name is what was under name; it goes only if it is
        // still what was looked at, else it is swapped back
        struct stat old
        {
        };
        if (::fstatat (folder, hidden.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (old.st_mode) && idOf (old) == there)
        {
            ::unlinkat (folder, hidden.c_str(), 0);
            return 0;
        }
        ::renameat2 (folder, hidden.c_str(), folder, name.c_str(), RENAME_EXCHANGE);
        return EAGAIN;
    }
};

NewFile::NewFile (std::unique_ptr<Parts> p)
    : parts (std::move (p))
{
}

NewFile::~NewFile() = default;

int NewFile::descriptor() const { return parts->descriptor; }

std::optional<std::filesystem::path> NewFile::openedByName() { return std::nullopt; }

std::unique_ptr<NewFile> NewFile::create (const std::filesystem::path& target, std::string& error)
{
    auto parts = std::make_unique<Parts>();
    parts->shown = textOf (target);
    parts->name = textOf (target.filename());
    const auto folder = target.parent_path().empty() ? std::filesystem::path (".") : target.parent_path();
    parts->folder = ::open (folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::error_code ec;
    parts->folderPlace = textOf (std::filesystem::weakly_canonical (folder, ec));
    if (parts->folder < 0)
    {
        error = "cannot write into " + textOf (folder) + ": " + std::strerror (errno);
        return nullptr;
    }
    parts->descriptor = ::openat (parts->folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // a file system without nameless files: a hidden name of the file's own, locked while it
    // is made, so that what a run killed outright left is known and removed by the next
    if (parts->descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        removeAbandoned (parts->folder, target.filename());
    for (int attempt = 0; parts->descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == EEXIST) && attempt < 100; ++attempt)
    {
        const auto hidden = hiddenNameFor (target.filename());
        parts->descriptor = ::openat (parts->folder, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (parts->descriptor >= 0)
        {
            parts->hidden = hidden;
            parts->slot = remember (parts->folder, hidden);
            ::flock (parts->descriptor, LOCK_EX | LOCK_NB);
        }
    }
    if (parts->descriptor < 0)
    {
        error = "cannot create a file in " + textOf (folder) + ": " + std::strerror (errno);
        return nullptr;
    }
    return std::unique_ptr<NewFile> (new NewFile (std::move (parts)));
}

bool NewFile::place (bool replace, RunFiles& runFiles, const std::string& what, std::string& error)
{
    auto& p = *parts;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        struct stat there
        {
        };
        int outcome = 0;
        if (::fstatat (p.folder, p.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT)
                break;
            outcome = p.takeFreeName();
        }
        else if (auto other = runFiles.find (idOf (there)); other || (other = runFiles.findPlace (p.folderPlace + "/" + entryTakenFor (p.folder, p.name))))
        {
            error = inTheWay (what, p.shown, *other);
            return false;
        }
        else if (! replace)
        {
            error = existsAlready (p.shown);
            return false;
        }
        else if (! S_ISREG (there.st_mode))
        {
            error = notAFile (p.shown, kindOfMode (there.st_mode));
            return false;
        }
        else
            outcome = p.replace (idOf (there));

        if (outcome == 0)
        {
            p.placed = true;
            forget (p.slot);
            struct stat placed
            {
            };
            if (::fstat (p.descriptor, &placed) == 0)
                runFiles.add (idOf (placed), what + " " + p.shown);
            runFiles.addPlace (p.folderPlace + "/" + p.name, what + " " + p.shown);
            return true;
        }
        if (outcome != EEXIST && outcome != EAGAIN) // else: something came or changed there meanwhile; look again
        {
            errno = outcome;
            break;
        }
        errno = outcome;
    }
    error = "cannot write " + p.shown + ": " + std::strerror (errno);
    return false;
}

} // namespace plenth::master

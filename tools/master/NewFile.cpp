// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "NewFile.h"

namespace plenth::master
{

void RunFiles::add (const FileId& id, const std::string& what)
{
    const std::scoped_lock lock (mutex);
    files.emplace (id, what);
}

std::optional<std::string> RunFiles::find (const FileId& id) const
{
    const std::scoped_lock lock (mutex);
    if (const auto found = files.find (id); found != files.end())
        return found->second;
    return std::nullopt;
}

void RunFiles::addPlace (const std::string& place, const std::string& what)
{
    const std::scoped_lock lock (mutex);
    places.emplace (place, what);
}

std::optional<std::string> RunFiles::findPlace (const std::string& place) const
{
    const std::scoped_lock lock (mutex);
    if (const auto found = places.find (place); found != places.end())
        return found->second;
    return std::nullopt;
}

bool writeNewFile (const std::string& target, bool replace, RunFiles& runFiles, const std::string& what,
                   const std::function<bool (NewFile&)>& write, std::string& error)
{
    const auto file = NewFile::create (pathOf (target), error);
    return file != nullptr && write (*file) && file->place (replace, runFiles, what, error);
}

std::string inTheWay (const std::string& what, const std::string& target, const std::string& other)
{
    return what + " " + target + " would replace " + other;
}

std::string existsAlready (const std::string& target) { return target + " exists; use --force to replace it"; }

std::string notAFile (const std::string& target, FileKind kind)
{
    return target + " is " + kindWords (kind) + ", not a file: --force replaces only files";
}

} // namespace plenth::master

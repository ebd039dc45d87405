// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Progress.h"

#include <algorithm>

namespace plenth::master
{

ProgressBoard::ProgressBoard (bool isTerminal)
    : terminal (isTerminal)
{
}

int ProgressBoard::add (const std::string& name)
{
    const std::scoped_lock lock (mutex);
    lines.push_back ({ nextId, name, {}, -1 });
    return nextId++;
}

void ProgressBoard::show (int line, const char* stage, double fraction)
{
    const std::scoped_lock lock (mutex);
    Line* l = find (line);
    if (l == nullptr)
        return;
    const int percent = (int) (std::clamp (fraction, 0.0, 1.0) * 100.0);
    const bool newStage = l->stage != stage;
    if (! newStage && percent == l->percent)
        return;
    l->stage = stage;
    l->percent = percent;

    if (terminal)
    {
        erase();
        draw();
    }
    else if (newStage)
    {
        std::fprintf (stderr, "%s: %s\n", l->name.c_str(), stage);
    }
}

void ProgressBoard::remove (int line)
{
    const std::scoped_lock lock (mutex);
    if (terminal)
        erase();
    lines.erase (std::remove_if (lines.begin(), lines.end(), [line] (const Line& l)
                                 { return l.id == line; }),
                 lines.end());
    if (terminal)
        draw();
}

void ProgressBoard::print (std::FILE* out, const std::string& text)
{
    const std::scoped_lock lock (mutex);
    if (terminal)
        erase();
    std::fputs (text.c_str(), out);
    std::fflush (out);
    if (terminal)
        draw();
}

ProgressBoard::Line* ProgressBoard::find (int id)
{
    const auto l = std::find_if (lines.begin(), lines.end(), [id] (const Line& line)
                                 { return line.id == id; });
    return l == lines.end() ? nullptr : &*l;
}

void ProgressBoard::erase()
{
    // up to the first line drawn, and everything below it cleared
    if (drawn > 0)
        std::fprintf (stderr, "\033[%dA\r\033[J", drawn);
    std::fflush (stderr);
    drawn = 0;
}

void ProgressBoard::draw()
{
    constexpr int width = 30;
    size_t nameWidth = 0; // the bars one above the other
    for (const auto& l : lines)
        nameWidth = std::max (nameWidth, l.name.size());
    for (const auto& l : lines)
    {
        if (l.percent < 0)
            continue;
        const int filled = l.percent * width / 100;
        std::fprintf (stderr, "%-*s  %-9s [%s%s] %3d %%\n", (int) nameWidth, l.name.c_str(), l.stage.c_str(), std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), '-').c_str(), l.percent);
        ++drawn;
    }
    std::fflush (stderr);
}

} // namespace plenth::master

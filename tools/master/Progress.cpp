// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Progress.h"

#include <algorithm>

namespace plenth::master
{
namespace
{
    constexpr int stageWidth = 9, widestBar = 30, narrowestBar = 10, narrowestName = 8;
    // the parts around the name and the bar: "  " stage " [" bar "] " "100 %"
    constexpr int fixedWidth = 2 + stageWidth + 2 + 2 + 5;

    bool startsCharacter (char byte) { return (static_cast<unsigned char> (byte) & 0xc0) != 0x80; }

    int columnsOf (const std::string& text) { return (int) std::count_if (text.begin(), text.end(), startsCharacter); }

    /** The first count characters of text (or, from the end, the last count). */
    std::string characters (const std::string& text, int count, bool fromEnd)
    {
        int seen = 0;
        if (! fromEnd)
        {
            for (size_t i = 0; i < text.size(); ++i)
                if (startsCharacter (text[i]) && seen++ == count)
                    return text.substr (0, i);
            return text;
        }
        for (size_t i = text.size(); i-- > 0;)
            if (startsCharacter (text[i]) && ++seen == count)
                return text.substr (i);
        return text;
    }
} // namespace

std::string shortenedInTheMiddle (const std::string& name, int columns)
{
    if (columnsOf (name) <= columns)
        return name;
    if (columns <= 1)
        return characters (name, std::max (columns, 0), false);
    const int kept = columns - 1, tail = kept / 2;
    return characters (name, kept - tail, false) + "\u2026" + characters (name, tail, true);
}

std::string ProgressBoard::lineFor (const std::string& name, size_t nameWidth, const std::string& stage, int percent, int columns)
{
    // narrower than the terminal, so the line never wraps: the bar gives way first, then the name
    const int room = columns - 1 - fixedWidth;
    const int bar = std::clamp (room - (int) nameWidth, narrowestBar, widestBar);
    const int nameRoom = std::max (room - bar, narrowestName);
    const std::string shown = shortenedInTheMiddle (name, nameRoom);
    const int filled = percent * bar / 100;
    std::string line = shown + std::string ((size_t) std::max (0, std::min ((int) nameWidth, nameRoom) - columnsOf (shown)), ' ') + "  " + stage
                       + std::string ((size_t) std::max (0, stageWidth - (int) stage.size()), ' ') + " [" + std::string ((size_t) filled, '#')
                       + std::string ((size_t) (bar - filled), '-') + "] " + (percent < 100 ? percent < 10 ? "  " : " " : "") + std::to_string (percent)
                       + " %";
    // a terminal too narrow even for that has the line cut
    return columnsOf (line) < columns ? line : characters (line, std::max (columns - 1, 0), false);
}

ProgressBoard::ProgressBoard (bool isTerminal, std::function<int()> terminalWidth, std::FILE* out)
    : terminal (isTerminal)
    , columns (std::move (terminalWidth))
    , screen (out)
{
}

int ProgressBoard::add (const std::string& name)
{
    const std::scoped_lock lock (mutex);
    lines.push_back ({ nextId, printable (name), {}, -1 }); // a name can neither break a line nor move the cursor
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
        std::fprintf (screen, "%s: %s\n", l->name.c_str(), stage);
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
    // Up to the first line drawn, and everything below it cleared. A terminal made narrower
    // since may have wrapped the lines drawn onto more rows: each is counted at today's width.
    const int width = std::max (1, columns());
    int rows = 0;
    for (int drawnWidth : drawnWidths)
        rows += std::max (1, (drawnWidth + width - 1) / width);
    if (rows > 0)
        std::fprintf (screen, "\033[%dA\r\033[J", rows);
    std::fflush (screen);
    drawnWidths.clear();
}

void ProgressBoard::draw()
{
    const int width = columns();
    size_t nameWidth = 0; // the bars one above the other
    for (const auto& l : lines)
        nameWidth = std::max (nameWidth, (size_t) columnsOf (l.name));
    for (const auto& l : lines)
    {
        if (l.percent < 0)
            continue;
        const std::string line = lineFor (l.name, nameWidth, l.stage, l.percent, width);
        std::fprintf (screen, "%s\n", line.c_str());
        drawnWidths.push_back (columnsOf (line));
    }
    std::fflush (screen);
}

} // namespace plenth::master

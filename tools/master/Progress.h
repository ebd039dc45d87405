// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Platform.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plenth::master
{

/** name cut to at most columns characters, in the middle, where an ellipsis stands for what
    was left out ("a-long-n…name.wav"); names are UTF-8, each character one column. */
std::string shortenedInTheMiddle (const std::string& name, int columns);

/** What standard error shows while files are mastered, from any thread. On a terminal, a line
    with a bar for each file being worked on, below everything printed, each line narrower
    than the terminal (read again at every redraw, so a resize is followed); otherwise a line
    each time a file begins a stage, which reads well in a log. */
class ProgressBoard
{
public:
    explicit ProgressBoard (bool isTerminal, std::function<int()> columns = terminalColumns, std::FILE* screen = stderr);

    /** Gives the file a line until remove; returns its number. */
    int add (const std::string& name);
    void show (int line, const char* stage, double fraction);
    void remove (int line);

    /** Prints text to out, above the lines. */
    void print (std::FILE* out, const std::string& text);

    /** A line of the board as drawn at this width (without its newline). */
    static std::string lineFor (const std::string& name, size_t nameWidth, const std::string& stage, int percent, int columns);

private:
    struct Line
    {
        int id;
        std::string name;
        std::string stage;
        int percent;
    };

    Line* find (int id);
    void erase();
    void draw();

    std::mutex mutex;
    const bool terminal;
    const std::function<int()> columns;
    std::FILE* const screen;
    std::vector<Line> lines;
    std::vector<int> drawnWidths; // each line on the screen, in columns
    int nextId = 0;
};

} // namespace plenth::master

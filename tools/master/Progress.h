// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace plenth::master
{

/** What standard error shows while files are mastered, from any thread. On a terminal, a line
    with a bar for each file being worked on, below everything printed; otherwise a line each
    time a file begins a stage, which reads well in a log. */
class ProgressBoard
{
public:
    explicit ProgressBoard (bool isTerminal);

    /** Gives the file a line until remove; returns its number. */
    int add (const std::string& name);
    void show (int line, const char* stage, double fraction);
    void remove (int line);

    /** Prints text to out, above the lines. */
    void print (std::FILE* out, const std::string& text);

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
    std::vector<Line> lines;
    int drawn = 0;
    int nextId = 0;
};

} // namespace plenth::master

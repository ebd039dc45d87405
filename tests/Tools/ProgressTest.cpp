// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "master/Progress.h"
#include "support/MasterRuns.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

using namespace plenth;
using namespace plenth::test;
using plenth::master::ProgressBoard;

namespace
{
// Counts characters instead of bytes by leaving out UTF-8 continuation bytes, those of the form
// 10xxxxxx: "é" is two bytes and counts once. This equals the width on screen as long as each
// character takes one column.
int columnsOf (const std::string& text)
{
    return (int) std::count_if (text.begin(), text.end(), [] (char c)
                                { return (static_cast<unsigned char> (c) & 0xc0) != 0x80; });
}

/** A terminal's screen as a program's output leaves it: characters, carriage return, line
    feed, wrapping at the right edge, and the cursor-up and erase-below sequences. Rows never
    scroll away, so everything ever shown stays to be read. */
class Screen
{
public:
    explicit Screen (int columnsWide)
        : columns (columnsWide)
    {
    }

    // Cursor and wrap state carry over between calls, but an escape sequence has to be complete
    // within one. A line feed moves down without changing the column; the return to the left edge
    // comes from the carriage return a pseudo-terminal by default puts before it.
    void feed (const std::string& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            const char c = bytes[i];
            if (c == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[')
            {
                size_t end = i + 2;
                while (end < bytes.size() && (std::isdigit ((unsigned char) bytes[end]) || bytes[end] == ';'))
                    ++end;
                // A missing or zero count means one, as terminals take it: "\033[A" climbs a
                // single row and "\033[2A" two.
                const int n = std::max (1, std::atoi (bytes.substr (i + 2, end - i - 2).c_str()));
                if (bytes[end] == 'A')
                    row = std::max (0, row - n);
                else if (bytes[end] == 'J')
                {
                    // Erasing below cuts the cursor's row at the cursor and then drops the rows
                    // under it. The row is fetched first, so it exists even if nothing was written
                    // there yet.
                    rowAt (row).resize ((size_t) column);
                    rows.resize ((size_t) row + 1);
                }
                else if (bytes[end] == 'K')
                    rowAt (row).resize ((size_t) column);
                pendingWrap = false;
                // Leaves the index on the final letter, which the loop then steps past. A sequence
                // with another letter, such as a colour, is swallowed the same way and puts
                // nothing on the screen.
                i = end;
            }
            else if (c == '\r')
                column = 0, pendingWrap = false;
            else if (c == '\n')
                ++row, pendingWrap = false;
            else if ((static_cast<unsigned char> (c) & 0xc0) == 0x80)
                rowAt (row).back() += c; // the rest of a character already placed
            else
                put (std::string (1, c));
        }
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> text;
        for (const auto& r : rows)
        {
            std::string line;
            for (const auto& cell : r)
                line += cell;
            text.push_back (line);
        }
        return text;
    }

private:
    // Grows the screen down to the row asked for. The reference holds only until the rows are next
    // resized.
    std::vector<std::string>& rowAt (int r)
    {
        if ((int) rows.size() <= r)
            rows.resize ((size_t) r + 1);
        return rows[(size_t) r];
    }

    // On 80 columns the 80th character goes into column 79 and the cursor stays there. The 81st
    // moves to the next row first, but a carriage return in between cancels that, so a line that
    // fills the row can still be redrawn in place.
    void put (const std::string& character)
    {
        if (pendingWrap)
        {
            ++row;
            column = 0;
            pendingWrap = false;
        }
        auto& r = rowAt (row);
        // Writing beyond the end of a row fills the gap with spaces, so the cell index stays the
        // screen column.
        if ((int) r.size() <= column)
            r.resize ((size_t) column + 1, " ");
        r[(size_t) column] = character;
        if (++column == columns)
        {
            column = columns - 1;
            pendingWrap = true; // the next character starts the next row, as terminals do
        }
    }

    const int columns;
    // One string per cell, holding all the bytes of its character, so that a cell's index is a
    // column and not a byte offset.
    std::vector<std::vector<std::string>> rows;
    int row = 0, column = 0;
    bool pendingWrap = false;
};

/** Runs plenth-master in a pseudo-terminal of the given width; everything it showed. */
std::string runInTerminal (const juce::StringArray& arguments, int columns)
{
    winsize size {};
    size.ws_col = (unsigned short) columns;
    size.ws_row = 24;
    int terminal = -1;
    // The child gets the new terminal as its input, output and errors, already at the size set
    // above, so the program finds a real terminal when it asks.
    const pid_t child = forkpty (&terminal, nullptr, nullptr, &size);
    if (child == 0)
    {
        std::vector<std::string> words { PLENTH_MASTER };
        for (const auto& a : arguments)
            words.push_back (a.toStdString());
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so they are taken in a second loop, once
        // that vector has stopped growing and moving its contents.
        for (auto& w : words)
            argv.push_back (w.data());
        argv.push_back (nullptr);
        execv (argv[0], argv.data());
        // Reached only if the program could not be started. _exit ends the copied test process
        // without running its exit handlers or flushing its buffers, and the 127 fails the status
        // check in the parent.
        _exit (127);
    }
    std::string shown;
    char buffer[4096];
    for (;;)
    {
        // The output is drained before the wait: a child that filled the terminal's buffer would
        // block, and waiting for it first would hang both.
        const auto n = read (terminal, buffer, sizeof buffer);
        if (n <= 0) // EIO once the program has ended and closed its side
            break;
        shown.append (buffer, (size_t) n);
    }
    close (terminal);
    int status = 0;
    waitpid (child, &status, 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << shown;
    return shown;
}

// Matches either stage's name, or the start of a bar: "[#" once some of it is filled, "[-" while
// it is still empty.
bool isProgressLine (const std::string& line)
{
    return line.find ("learning") != std::string::npos || line.find ("mastering") != std::string::npos || line.find ("[#") != std::string::npos
           || line.find ("[-") != std::string::npos;
}
} // namespace

TEST (ProgressBoard, LongNamesAreShortenedInTheMiddleAndLinesStayNarrowerThanTheTerminal)
{
    const std::string name = "2026-11-03 Final master of the long suite (part two, édit).wav";
    const struct
    {
        int columns;
        std::string expected;
    } cases[] = { { 10, "2026-\u2026.wav" }, { 20, "2026-11-03\u2026\u00e9dit).wav" }, { 200, name } };
    // The ellipsis takes one column and the rest is split, the odd one going to the front: 10
    // columns are 5 + 1 + 4, and 20 are 10 + 1 + 9, where "é" counts as one. A name that fits is
    // left whole.
    for (const auto& c : cases)
        EXPECT_EQ (master::shortenedInTheMiddle (name, c.columns), c.expected);

    for (int columns : { 20, 40, 60, 80, 81, 120, 200 })
        for (int percent : { 0, 7, 55, 100 })
        {
            const auto line = ProgressBoard::lineFor (name, (size_t) columnsOf (name), "mastering", percent, columns);
            // Strictly narrower, so that the last column stays free and the line does not set off
            // a wrap.
            EXPECT_LT (columnsOf (line), columns) << line;
            // The percentage has to be there from 60 columns on; below that only the width is
            // checked.
            if (columns >= 60)
            {
                EXPECT_NE (line.find (std::to_string (percent) + " %"), std::string::npos) << line;
            }
        }
    // The bar is 30 cells wide, so 50 % fills 15 of them.
    EXPECT_EQ (ProgressBoard::lineFor (name, (size_t) columnsOf (name), "learning", 50, 200),
               name + "  learning  [###############---------------]  50 %");
}

TEST (ProgressBoard, ARedrawAfterTheTerminalNarrowedClimbsEveryRowItsLinesWrappedOnto)
{
    int columns = 80;
    char* text = nullptr;
    size_t size = 0;
    // The stream keeps text and size up to date only when it is flushed or closed, hence the flush
    // before each look at them.
    std::FILE* screen = open_memstream (&text, &size);
    // The board asks for the width through this callback, so changing the variable later acts as a
    // resize of the terminal.
    ProgressBoard board (
        true, [&]
        { return columns; },
        screen);
    const int line = board.add (std::string (70, 'a'));
    board.show (line, "learning", 0.5); // one line 70 + 20 wide: cut to 79 columns
    std::fflush (screen);
    // A copy, because the stream may move its buffer as it grows; its length later marks where the
    // redraw begins.
    const std::string drawn (text, size);
    columns = 40; // the 79 columns now wrap onto two rows
    board.show (line, "learning", 0.6);
    std::fflush (screen);
    const std::string redraw = std::string (text, size).substr (drawn.size());
    // At 40 columns the 79 take two rows, so the redraw must begin by climbing two, returning to
    // the left edge and erasing from there down. Climbing one, the count at the old width, would
    // leave the first row standing.
    EXPECT_EQ (redraw.rfind ("\033[2A\r\033[J", 0), 0u) << redraw;
    std::fclose (screen);
    std::free (text);
}

TEST (ProgressBoard, TwoJobsWithLongNamesOnAnEightyColumnTerminalLeaveNoStaleLines)
{
    Folder folder;
    const auto song = noise (2, 20.0, 48000.0, 0.2f, 7);
    // Two jobs for three songs, so two lines are in progress together and the third song starts
    // while the board is already up.
    juce::StringArray arguments { "-j", "2", "-o", (folder / "out").getFullPathName() };
    for (const char* name : { "2026-11-03 Final master of the long suite, part one (v7).wav",
                              "2026-11-03 Final master of the long suite, part two (v7).wav",
                              "2026-11-03 Final master of the long suite, part three (v7).wav" })
    {
        writeFloatWav (folder / name, song);
        arguments.add ((folder / name).getFullPathName());
    }
    const auto shown = runInTerminal (arguments, 80);
    // The same width as the terminal the program ran in; otherwise lines would wrap at other
    // places and the cursor movements would reach the wrong rows.
    Screen screen (80);
    screen.feed (shown);
    const auto lines = screen.lines();
    int tables = 0;
    for (const auto& line : lines)
    {
        // This screen does not scroll, so a progress line left behind at any point of the run is
        // still there to be found.
        EXPECT_FALSE (isProgressLine (line)) << "stale: " << line;
        // Counts rows that begin with this label, one for each song's table, which also shows that
        // erasing the board took no table with it.
        tables += line.rfind ("  integrated", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ (tables, 3);
    // the board was drawn: its lines came and went
    EXPECT_NE (shown.find ("mastering"), std::string::npos);
}

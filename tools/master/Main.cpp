// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-master: the plug-in's engine on files. Each input is played once to learn, then
// mastered from the start, as the plug-in would after one listening pass; with --album the
// inputs are learned as one programme first.
#include "Batch.h"
#include "Options.h"
#include "Platform.h"
#include "Report.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

using namespace plenth::master;
namespace fs = std::filesystem;

// Works in a fixed order: options, plan, output folder, mastering, album table, report. A bad
// command line or a refused plan returns 2, help and version return 0, and a failure after
// planning returns 1, so a script can tell a wrong call from a file that failed.
int main (int argc, char** argv)
{
    const bool terminal = preparesConsole (stderr);
    std::string error;
    const auto options = parseOptions (argumentsOf (argc, argv), error);
    if (! options)
    {
        std::cerr << "plenth-master: " << error << " (see plenth-master --help)\n";
        return 2;
    }
    if (options->help)
    {
        std::cout << usage();
        return 0;
    }
    if (options->version)
    {
        std::cout << "plenth-master " PLENTH_VERSION "\n";
        return 0;
    }
    // The tables are for people; with the JSON on standard output they go to standard error.
    std::FILE* tables = options->jsonPath == "-" ? stderr : stdout;
    ProgressBoard board (terminal);
    int failures = 0;
    // Planned before the output folder is made, so a refused run returns before that folder is
    // created.
    const auto plan = planRun (*options, findInputs (options->inputs), realDisk());
    if (! plan.refusal.empty())
    {
        std::cerr << "plenth-master: " << plan.refusal << "\n";
        return 2;
    }
    if (! options->outputFolder.empty())
    {
        std::error_code ec;
        // The call returns false for a folder that is already there, so success is judged by ec
        // alone. Passing ec also keeps a failure from throwing.
        fs::create_directories (pathOf (options->outputFolder), ec);
        if (ec)
        {
            std::cerr << "plenth-master: " << options->outputFolder << ": cannot create the folder: " << ec.message() << "\n";
            return 1;
        }
    }
    const auto report = runPlan (plan, *options, board,
                                 [&] (const FileReport& file)
                                 {
                                     for (const auto& warning : file.warnings)
                                         board.print (stderr, "plenth-master: " + file.input + ": warning: " + warning + "\n");
                                     if (file.mastered)
                                         board.print (tables, tableFor (file, *options));
                                     else if (file.skipped && file.error.empty())
                                         board.print (stderr, "plenth-master: " + file.input + ": skipped, " + file.output + " exists\n");
                                     else
                                         board.print (stderr, "plenth-master: " + file.input + ": " + file.error + "\n");
                                     // The conditional covers the whole || expression: a mastered
                                     // file or a plain skip adds 0, and anything else adds 1. A
                                     // skipped file that carries an error therefore counts as a
                                     // failure, as its printed line shows.
                                     failures += file.mastered || (file.skipped && file.error.empty()) ? 0 : 1;
                                 });
    if (report.album)
        board.print (tables, tableFor (*report.album, *options));
    if (report.notAudio > 0)
        board.print (stderr, "plenth-master: passed over " + std::to_string (report.notAudio)
                                 + (report.notAudio == 1 ? " file that is not audio\n" : " files that are not audio\n"));
    // Tested after the passed-over count is printed, so a folder of three text files says why
    // nothing was found. No report is written in this case.
    if (report.files.empty())
    {
        std::cerr << "plenth-master: no audio files found\n";
        return 1;
    }

    // A report that cannot be written makes the run return 1 even when each file was mastered.
    if (! writeReport (plan, report, *options, error))
    {
        std::cerr << "plenth-master: " << plan.report << ": " << error << "\n";
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

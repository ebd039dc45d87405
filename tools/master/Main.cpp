// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-master: the plug-in's engine on files. Each input is played once to learn, then
// mastered from the start, as the plug-in would after one listening pass; with --album the
// inputs are learned as one programme first.
#include "Batch.h"
#include "NewFile.h"
#include "Options.h"
#include "Platform.h"
#include "Report.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

using namespace plenth::master;
namespace fs = std::filesystem;

namespace
{
/** One line for the user, its names shown so that none can break it. */
std::string line (const std::string& text) { return "plenth-master: " + printable (text) + "\n"; }

/** The folders the run writes into, made before anything is read: an output that cannot be
    written is told before an hour of mastering, not after. */
bool makeFolders (const Plan& plan)
{
    for (const auto& folder : plan.folders)
    {
        std::error_code ec;
        fs::create_directories (pathOf (folder), ec);
        if (ec || ! fs::is_directory (pathOf (folder), ec))
        {
            std::cerr << line (folder + ": cannot create the folder" + (ec ? ": " + ec.message() : std::string (": something else is there")));
            return false;
        }
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const bool terminal = preparesConsole (stderr);
    std::string error;
    const auto options = parseOptions (argumentsOf (argc, argv), error);
    if (! options)
    {
        std::cerr << line (error + " (see plenth-master --help)");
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
    // --analyze measures a folder of masters as readily as one of inputs
    const auto found = findInputs (options->inputs, options->analyze);
    const auto plan = planRun (*options, found, realDisk());
    if (! plan.refusal.empty())
    {
        std::cerr << line (plan.refusal);
        return plan.refusalExit;
    }
    // the inputs are never written over, whatever their names: known by what the disk knows them by
    RunFiles runFiles;
    for (const auto& input : found.inputs)
        if (const auto id = fileIdOf (pathOf (input.path)))
            runFiles.add (*id, "the input " + input.path);
    if (! makeFolders (plan))
        return 1;
    if (plan.files.empty() && plan.inputsInAllShards > 0)
    {
        board.print (stderr, line ("shard " + std::to_string (options->shard.index) + "/" + std::to_string (options->shard.count) + " holds none of the "
                                   + std::to_string (plan.inputsInAllShards) + " inputs"));
        return 0;
    }

    const auto report = runPlan (plan, *options, runFiles, board,
                                 [&] (const FileReport& file)
                                 {
                                     for (const auto& warning : file.warnings)
                                         board.print (stderr, line (file.input + ": warning: " + warning));
                                     if (file.mastered)
                                         board.print (tables, tableFor (file, *options));
                                     else if (file.skipped && file.error.empty())
                                         board.print (stderr, line (file.input + ": skipped, " + file.output + " exists"));
                                     else
                                         board.print (stderr, line (file.input + ": " + file.error));
                                     failures += file.mastered || (file.skipped && file.error.empty()) ? 0 : 1;
                                 });
    for (const auto& album : report.albums)
        board.print (tables, tableFor (album, *options));
    if (report.notAudio > 0)
        board.print (stderr, line ("passed over " + std::to_string (report.notAudio)
                                   + (report.notAudio == 1 ? " file that is not audio" : " files that are not audio")));
    if (report.files.empty())
    {
        std::cerr << line ("no audio files found");
        return 1;
    }

    if (! writeReport (plan, report, *options, runFiles, error))
    {
        std::cerr << line (plan.report + ": " + error);
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

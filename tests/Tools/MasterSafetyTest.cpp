// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-master never harms what it is given: no output lands on an input, two runs never
// mix their files, and the catalogue recipe puts every master and report in its own place.
#include "support/MasterRuns.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <map>

using namespace plenth;
using namespace plenth::test;

namespace
{
// Sample rate in Hz shared by the generated inputs. Noise lengths are given in seconds, so 8.0 s
// at this rate is 384,000 frames.
constexpr double rate = 48000.0;

/** Every file under a folder, hidden ones too, with its bytes. */
std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& folder)
{
    // Keyed by the path relative to the folder, so comparing two of these maps catches an added,
    // removed or renamed file as well as changed bytes.
    std::map<juce::String, juce::MemoryBlock> contents;
    // The search goes into subfolders. Indexing the map creates the entry before the file is
    // loaded, so a file that cannot be read still counts as present, with an empty block.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        file.loadFileAsData (contents[file.getRelativePathFrom (folder)]);
    return contents;
}
} // namespace

TEST (PlenthMaster, RefusesARunThatWouldWriteOverAnInput)
{
    Folder folder;
    writeFloatWav (folder / "a.wav", noise (2, 1.0, rate, 0.3f, 1));
    // Each noise file has its own seed, so one written over another would show in the bytes.
    writeFloatWav (folder / "b.wav", noise (2, 1.0, rate, 0.3f, 2));
    // This is the name the master of x.wav gets with the default seed: the stem x, then
    // .plenth-streaming.wav.
    writeFloatWav (folder / "x.plenth-streaming.wav", noise (2, 1.0, rate, 0.3f, 3));
    ASSERT_TRUE ((folder / "a.wav").copyFileTo (folder / "x.wav"));
    const auto path = [&] (const char* name)
    { return (folder / name).getFullPathName(); };
    // In the first case --json takes a.wav as its value and only b.wav is left as input, so the
    // refusal is about an existing file. The second adds --force and lists a.wav as an input too,
    // which --force must not override.
    const struct
    {
        juce::StringArray arguments;
        juce::String message;
    } cases[] = {
        // the shell expanded *.wav after --json
        { { "--json", path ("a.wav"), path ("b.wav") }, path ("a.wav") + " exists; use --force to replace it" },
        { { "--force", "--json", path ("a.wav"), path ("a.wav"), path ("b.wav") }, "the report " + path ("a.wav") + " would replace the input " + path ("a.wav") },
        { { "--plot", path ("a.wav"), path ("a.wav") }, "the plot of " + path ("a.wav") + " " + path ("a.wav") + " would replace the input " + path ("a.wav") },
        // an earlier master named on purpose, to compare
        { { "--force", "-j", "1", path ("x.wav"), path ("x.plenth-streaming.wav") },
          "the master of " + path ("x.wav") + " " + path ("x.plenth-streaming.wav") + " would replace the input " + path ("x.plenth-streaming.wav") },
    };
    // Taken once, before the first run, so every case is held against the untouched inputs and
    // damage done by one case also fails those after it.
    const auto before = contentsOf (folder.path);
    for (const auto& c : cases)
    {
        const auto run = runMaster (c.arguments);
        EXPECT_EQ (run.exitCode, 2) << run.output;
        // Equality, not a search: apart from surrounding white space, the refusal must be all that
        // is printed, with no progress line or table.
        EXPECT_EQ (run.output.trim(), "plenth-master: " + c.message);
        EXPECT_TRUE (contentsOf (folder.path) == before) << c.arguments.joinIntoString (" ") << ": nothing written, every input as it was";
    }
}

TEST (PlenthMaster, TwoRunsWritingOneOutputLeaveOneWholeMaster)
{
    Folder folder;
    for (const char* name : { "one/song.wav", "two/song.wav" })
    {
        (folder / name).getParentDirectory().createDirectory();
        // Both files are named song.wav and so compete for one output name. They hold the same
        // noise at two levels, each with its own solo master to compare with.
        writeFloatWav (folder / name, noise (2, 8.0, rate, juce::String (name).startsWith ("one") ? 0.2f : 0.05f, 7));
    }
    // each alone, as a reference
    for (const char* solo : { "one", "two" })
        ASSERT_EQ (runMaster ({ "-o", (folder / (juce::String ("solo-") + solo).toRawUTF8()).getFullPathName(), (folder / (juce::String (solo) + "/song.wav").toRawUTF8()).getFullPathName() }).exitCode, 0);

    const auto out = folder / "out";
    // Created before either run starts, so the two compete for the file alone and not for making
    // the folder.
    out.createDirectory();
    auto first = startMaster ({ "-o", out.getFullPathName(), (folder / "one/song.wav").getFullPathName() });
    // The second process starts before anything waits for the first, so the two can overlap.
    auto second = startMaster ({ "-o", out.getFullPathName(), (folder / "two/song.wav").getFullPathName() });
    const test::Run runs[] = { finish (*first), finish (*second) };
    const juce::String outputs[] = { runs[0].output, runs[1].output };
    const int codes[] = { runs[0].exitCode, runs[1].exitCode };

    // Either run may win, so only the sum is fixed: 0 + 1 or 1 + 0. Two successes would give 0 and
    // two refusals 2.
    EXPECT_EQ (codes[0] + codes[1], 1) << outputs[0] << outputs[1] << ": one master, one refusal";
    EXPECT_TRUE ((outputs[0] + outputs[1]).contains ("exists; use --force to replace it")) << outputs[0] << outputs[1];
    const auto master = out.getChildFile ("song.plenth-streaming.wav");
    // A file pieced together from both runs would match neither solo master.
    EXPECT_TRUE (sameSamples (master, folder / "solo-one/song.plenth-streaming.wav") || sameSamples (master, folder / "solo-two/song.plenth-streaming.wav"))
        << "the master is one of the two, whole";
    // contentsOf also lists hidden files, so a leftover temporary file would raise the count.
    EXPECT_EQ (contentsOf (out).size(), 1u) << "nothing unfinished is left";
}

TEST (PlenthMaster, TheReadmesSlurmRecipePutsEveryMasterAndReportInItsPlace)
{
    // The job body of the README's recipe, run for every task of the array at once, as Slurm
    // would, in the folder it was submitted from.
    const auto readme = juce::File (PLENTH_SOURCE_DIR "/README.md").loadFileAsString();
    // The job body is cut out by the exact text around it, line break and four spaces included. If
    // that layout changes in the README, the cut comes out empty and the next assertion stops the
    // test.
    const auto body = readme.fromFirstOccurrenceOf ("--wrap \\\n    '", false, false).upToFirstOccurrenceOf ("'\n```", false, false);
    ASSERT_TRUE (body.contains ("plenth-master")) << "the recipe is in the README";
    const auto listing = readme.fromFirstOccurrenceOf ("```sh\nfind catalogue/", false, false).upToFirstOccurrenceOf ("| sort", false, false);

    Folder folder;
    // Two files are called 01 Intro.wav, so a recipe that dropped the album folder would make
    // their outputs collide, and the spaces in the names test its quoting. Four names match tasks
    // 1 to 4.
    const char* names[] = { "catalogue/first album/01 Intro.wav", "catalogue/first album/02 Song.wav", "catalogue/second album/01 Intro.wav",
                            "catalogue/single.wav" };
    unsigned seed = 20;
    for (const char* name : names)
    {
        (folder / name).getParentDirectory().createDirectory();
        writeFloatWav (folder / name, noise (2, 2.0, rate, 0.1f, seed++));
    }
    // an earlier master beside its input is not in the list
    writeFloatWav (folder / "catalogue/single.plenth-streaming.wav", noise (2, 1.0, rate, 0.1f, 1));

    // Starts a command in the temporary folder and returns without waiting. The program's own
    // folder goes first in PATH, so the bare name plenth-master in the recipe finds the build
    // under test.
    const auto shell = [&] (const juce::String& command, const juce::String& task)
    {
        auto process = std::make_unique<juce::ChildProcess>();
        const auto script = "cd '" + folder.path.getFullPathName() + "' && export PATH='" + juce::File (PLENTH_MASTER).getParentDirectory().getFullPathName()
                            + "':\"$PATH\" SLURM_ARRAY_TASK_ID=" + task + " && " + command;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns the process.
        EXPECT_TRUE (process->start (juce::StringArray { "bash", "-c", script }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        return process;
    };
    // Waits for the listing to end, since every task reads files.txt. The recipe's own find
    // options are put back between the folder and the sort.
    finish (*shell ("find catalogue/" + listing + "| sort > files.txt", "0"));
    // Owns the running processes until each has been waited for. All four are started before the
    // first wait, so they can overlap.
    std::vector<std::unique_ptr<juce::ChildProcess>> tasks;
    for (int task = 1; task <= 4; ++task)
        tasks.push_back (shell (body, juce::String (task)));
    for (auto& task : tasks)
    {
        const auto run = finish (*task);
        EXPECT_EQ (run.exitCode, 0) << run.output;
    }

    for (const char* name : names)
    {
        const auto relative = juce::String (name).fromFirstOccurrenceOf ("catalogue/", false, false);
        // For catalogue/first album/01 Intro.wav the stem is "first album/01 Intro", and its
        // master is expected at mastered/first album/01 Intro.plenth-streaming.wav.
        const auto stem = relative.upToLastOccurrenceOf (".", false, false);
        const auto master = folder / ("mastered/" + stem + ".plenth-streaming.wav").toRawUTF8();
        const auto report = juce::JSON::parse (folder / ("mastered/" + stem + ".plenth-streaming.json").toRawUTF8());
        EXPECT_TRUE (master.existsAsFile()) << master.getFullPathName();
        // Compares the whole path from catalogue/ on, which tells the reports of the two 01
        // Intro.wav files apart.
        EXPECT_TRUE (juce::String (report["files"][0]["input"].toString()).endsWith (name)) << name;
        EXPECT_TRUE ((bool) report["files"][0]["mastered"]) << name;
    }

    // run again: every task refuses, and every report stays as it was
    const auto reports = contentsOf (folder / "mastered");
    for (int task = 1; task <= 4; ++task)
    {
        // Here each task is waited for before the next one starts, so every refusal comes from
        // files left by the first round and not from a race.
        EXPECT_NE (finish (*shell (body, juce::String (task))).exitCode, 0);
    }
    EXPECT_TRUE (contentsOf (folder / "mastered") == reports) << "no report replaced by a refusal";
}

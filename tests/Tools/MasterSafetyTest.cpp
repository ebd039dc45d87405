// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-master never harms what it is given: tried on real files as a careless and a
// hostile user would (.., links, devices, FIFOs, files cut short, empty values), stopped
// half-way by every signal, on a disk that does not tell upper from lower case, and split
// across machines as the README says.
#include "support/MasterRuns.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plenth;
using namespace plenth::test;
namespace fs = std::filesystem;

namespace
{
// Sample rate in Hz shared by the generated inputs. Noise lengths are given in seconds, so 8.0 s
// at this rate is 384,000 frames.
constexpr double rate = 48000.0;

/** Everything under a folder, hidden things too, each as what it is: a file's bytes, where a
    link points, a folder, a FIFO. */
std::map<std::string, std::string> treeOf (const juce::File& folder)
{
    std::map<std::string, std::string> tree;
    const fs::path top (folder.getFullPathName().toStdString());
    std::error_code ec;
    for (auto entry = fs::recursive_directory_iterator (top, ec); ! ec && entry != fs::recursive_directory_iterator(); entry.increment (ec))
    {
        const auto name = entry->path().lexically_relative (top).string();
        const auto status = entry->symlink_status();
        if (fs::is_symlink (status))
            tree[name] = "link to " + fs::read_symlink (entry->path()).string();
        else if (fs::is_directory (status))
            tree[name] = "folder";
        else if (fs::is_regular_file (status))
        {
            juce::MemoryBlock bytes;
            juce::File (entry->path().string()).loadFileAsData (bytes);
            tree[name] = bytes.toBase64Encoding().toStdString();
        }
        else
            tree[name] = "special";
    }
    return tree;
}

/** plenth-master run in folder, as a user runs it from there. */
Run runIn (const juce::File& folder, const juce::StringArray& arguments)
{
    juce::StringArray command { "bash", "-c", "cd \"$0\" && exec \"$@\"", folder.getFullPathName(), PLENTH_MASTER };
    command.addArray (arguments);
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    return finish (process);
}

void writeAs (const juce::File& file, const juce::AudioBuffer<float>& samples, const master::OutputFormat& format)
{
    std::string error;
    ASSERT_TRUE (master::writeAudio (file.getFullPathName().toStdString(), { samples, rate }, format, error)) << error;
}

/** A folder with every hazard a run can meet: inputs, an earlier master, a second name and a
    link to an input, a link that leads nowhere yet, a link to a device, a FIFO, files cut short,
    a report of ours and a JSON file that is not. */
void makeHazards (const Folder& folder)
{
    using C = master::OutputFormat::Container;
    using S = master::OutputFormat::Samples;
    writeFloatWav (folder / "a.wav", noise (2, 1.0, rate, 0.3f, 1));
    writeFloatWav (folder / "b.wav", noise (2, 1.0, rate, 0.3f, 2));
    writeFloatWav (folder / "b.plenth-streaming.wav", noise (2, 1.0, rate, 0.3f, 3));
    const auto at = [&] (const char* name)
    { return (folder / name).getFullPathName().toStdString(); };
    fs::create_hard_link (at ("a.wav"), at ("a-link.wav"));
    fs::create_symlink ("a.wav", at ("sym.wav"));
    fs::create_symlink ("out", at ("dangling"));
    fs::create_symlink ("/dev/null", at ("null.json"));
    ASSERT_EQ (::mkfifo (at ("pipe.wav").c_str(), 0644), 0);
    (folder / "notours.json").replaceWithText ("{ \"program\": \"another\", \"files\": [] }");
    (folder / "ours.json").replaceWithText ("{ \"program\": \"plenth-master\", \"files\": [ { \"input\": \"b.wav\", \"mastered\": true } ] }");
    const auto song = noise (2, 2.0, rate, 0.3f, 4);
    for (const auto& [name, format] : { std::pair { "cut.wav", master::floatWav }, std::pair { "cut.flac", master::OutputFormat { C::flac, S::pcm16 } },
                                        std::pair { "cut.aiff", master::OutputFormat { C::aiff, S::pcm16 } }, std::pair { "cut.ogg", master::OutputFormat { C::ogg, S::lossy } },
                                        std::pair { "cut.mp3", master::OutputFormat { C::mp3, S::lossy } } })
    {
        writeAs (folder / name, song, format);
        fs::resize_file (at (name), fs::file_size (at (name)) * 6 / 10);
    }
}

/** A child process of plenth-master's with its output to nowhere, to be stopped from outside. */
pid_t spawnMaster (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv { const_cast<char*> (PLENTH_MASTER) };
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int nothing = ::open ("/dev/null", O_WRONLY);
        ::dup2 (nothing, 1);
        ::dup2 (nothing, 2);
        ::execv (PLENTH_MASTER, argv.data());
        ::_exit (127);
    }
    return pid;
}

/** Whether the process has a file open in folder: its master, being written. */
bool writesInto (pid_t pid, const juce::File& folder)
{
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator ("/proc/" + std::to_string (pid) + "/fd", ec))
        if (fs::read_symlink (fd.path(), ec).string().starts_with (folder.getFullPathName().toStdString() + "/"))
            return true;
    return false;
}

/** Stops a run of a long file by signal while it writes its master; what is left in out. */
std::map<std::string, std::string> stoppedWhileWriting (const juce::File& input, const juce::File& out, int signal)
{
    const pid_t pid = spawnMaster ({ "-j", "1", "-o", out.getFullPathName().toStdString(), input.getFullPathName().toStdString() });
    int status = 0;
    for (int waited = 0; waited < 60000 && ! writesInto (pid, out) && ::waitpid (pid, &status, WNOHANG) == 0; ++waited)
        ::usleep (1000);
    EXPECT_TRUE (writesInto (pid, out)) << "the run was stopped while it wrote its master";
    ::kill (pid, signal);
    ::waitpid (pid, &status, 0);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "stopped by the signal, as it would have been: status " << status;
    return treeOf (out);
}

/** A FAT disk of the test's own through FUSE (fusefat): no nameless files, no links, names
    whatever their case, as on a memory card or a Windows share. Unmounted when this goes. */
struct FatDisk
{
    explicit FatDisk (const Folder& folder)
        : image ((folder / "fat.img").getFullPathName())
        , mountPoint (folder / "fat")
    {
        mountPoint.createDirectory();
        juce::ChildProcess format, mount;
        mounted = format.start (juce::StringArray { "bash", "-c", "truncate -s 256M \"$0\" && mkfs.vfat \"$0\" >/dev/null", image })
                  && format.waitForProcessToFinish (60000) && format.getExitCode() == 0
                  && mount.start (juce::StringArray { "fusefat", "-o", "rw+", image, mountPoint.getFullPathName() }) && mount.waitForProcessToFinish (60000)
                  && mount.getExitCode() == 0;
        reason = mounted ? "" : "fusefat could not mount a FAT disk here (fusefat, dosfstools and /dev/fuse are needed)";
    }
    ~FatDisk()
    {
        if (mounted)
        {
            juce::ChildProcess unmount;
            unmount.start (juce::StringArray { "fusermount", "-u", mountPoint.getFullPathName() });
            unmount.waitForProcessToFinish (60000);
        }
    }

    juce::String image;
    juce::File mountPoint;
    bool mounted = false;
    std::string reason;
};
} // namespace

TEST (PlenthMaster, HarmsNothingItIsGivenWhateverTheNamesLinksAndFiles)
{
    const struct
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String message;
        std::set<std::string> writes; // what is new or changed afterwards
    } cases[] = {
        // `..` through a folder that -o makes, with and without --force
        { { "--force", "-o", "x", "--json", "x/../a.wav", "a.wav" }, 2, "the report x/../a.wav would replace the input a.wav", {} },
        { { "-o", "x", "--json", "x/../a.wav", "a.wav" }, 2, "the report x/../a.wav would replace the input a.wav", {} },
        { { "--force", "-o", "x", "--plot", "x/../a.wav", "a.wav" }, 2, "the plot of a.wav x/../a.wav would replace the input a.wav", {} },
        { { "--force", "-o", "y/..", "b.wav", "b.plenth-streaming.wav" }, 2, "the master of b.wav y/../b.plenth-streaming.wav would replace the input b.plenth-streaming.wav", {} },
        // a link that leads to a folder the run makes
        { { "--force", "-o", "out", "--json", "dangling/a.plenth-streaming.wav", "a.wav" }, 2, "the report dangling/a.plenth-streaming.wav would replace the master of a.wav out/a.plenth-streaming.wav", {} },
        // a link to an input, a second name of one
        { { "--force", "--json", "sym.wav", "a.wav" }, 2, "the report sym.wav would replace the input a.wav", {} },
        { { "--force", "--json", "a-link.wav", "a.wav" }, 2, "the report a-link.wav would replace the input a.wav", {} },
        { { "--force", "--json", "a.wav", "sym.wav" }, 2, "the report a.wav would replace the input sym.wav", {} },
        // --skip-existing adds only to a report of ours
        { { "--skip-existing", "--json", "a.wav", "b.wav" }, 1, "a.wav exists and is not a report of plenth-master's: --skip-existing adds only to one", {} },
        { { "--skip-existing", "--json", "notours.json", "a.wav" }, 1, "notours.json exists and is not a report of plenth-master's", {} },
        { { "--skip-existing", "--json", "ours.json", "a.wav" }, 0, "", { "a.plenth-streaming.wav", "ours.json" } },
        { { "--json", "ours.json", "a.wav" }, 1, "ours.json exists; use --force to replace it", {} },
        // an empty value is never the next argument
        { { "--force", "--json=", "a.wav", "b.wav" }, 2, "--json needs a file name, or - for standard output", {} },
        { { "--skip-existing", "--plot=", "a.wav", "b.wav" }, 2, "--plot needs a file name", {} },
        { { "-o=", "a.wav" }, 2, "-o needs a folder name", {} },
        // devices, links to them, FIFOs
        { { "--force", "--json", "/dev/null", "a.wav" }, 1, "/dev/null is a device, not a file: --force replaces only files", {} },
        { { "--force", "--json", "null.json", "a.wav" }, 1, "null.json is a symbolic link, not a file: --force replaces only files", {} },
        { { "--json", "null.json", "a.wav" }, 1, "null.json exists; use --force to replace it", {} },
        { { "--force", "--json", "pipe.wav", "a.wav" }, 1, "pipe.wav is a FIFO (named pipe), not a file: --force replaces only files", {} },
        { { "pipe.wav" }, 1, "pipe.wav: is a FIFO (named pipe), not an audio file", {} },
        // files cut short: mastered as far as they go, said, or refused with --strict
        { { "cut.wav" }, 0, "cut.wav: warning: ends 0.8 s before its header says (38405 of 96000 frames are missing): it was cut short; mastered as far as it goes", { "cut.plenth-streaming.wav" } },
        { { "cut.aiff" }, 0, "cut.aiff: warning: ends 0.8 s before its header says", { "cut.plenth-streaming.wav" } },
        { { "--strict", "cut.flac" }, 1, "cut.flac: ends 0.", {} },
        { { "--strict", "cut.ogg" }, 1, "cut.ogg: ends without its last page: it was cut short; refused (--strict)", {} },
        // its decoder says nothing of its own (mpg123's warnings name no file)
        { { "cut.mp3" }, 0, "cut.mp3 -> cut.plenth-streaming.wav", { "cut.plenth-streaming.wav" } },
        // an output that exists: a file not written, or replaced when asked
        { { "b.wav" }, 1, "b.wav: b.plenth-streaming.wav exists; use --force to replace it", {} },
        { { "--force", "b.wav" }, 0, "", { "b.plenth-streaming.wav" } },
        // the report's folder is made before anything is read, or the run stops there
        { { "--json", "new/report.json", "a.wav" }, 0, "", { "new", "new/report.json", "a.plenth-streaming.wav" } },
        { { "--json", "a.wav/report.json", "b.wav" }, 1, "a.wav: cannot create the folder", {} },
        // a name that could break the line or move the cursor is shown escaped
        { { "line\nbreak\x1b[2J.wav" }, 1, "line\\nbreak\\x1b[2J.wav: no such file", {} },
    };
    for (const auto& c : cases)
    {
        Folder folder;
        makeHazards (folder);
        const auto before = treeOf (folder.path);
        const auto run = runIn (folder.path, c.arguments);
        const auto what = c.arguments.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, c.exitCode) << what << "\n"
                                             << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << what << "\n"
                                                      << run.output;
        EXPECT_FALSE (run.output.contains ("Warning")) << what << ": only plenth-master's own words\n"
                                                       << run.output;
        const auto after = treeOf (folder.path);
        for (const auto& [name, was] : before)
            if (c.writes.count (name) == 0)
            {
                EXPECT_TRUE (after.count (name) == 1 && after.at (name) == was) << what << ": " << name << " is as it was";
            }
        for (const auto& [name, now] : after)
            EXPECT_TRUE (before.count (name) == 1 || c.writes.count (name) == 1) << what << ": " << name << " was not asked for";
        for (const auto& name : c.writes)
            EXPECT_TRUE (after.count (name) == 1) << what << ": " << name << " written";
        struct stat null
        {
        };
        EXPECT_TRUE (::stat ("/dev/null", &null) == 0 && S_ISCHR (null.st_mode)) << what << ": /dev/null is still the system's";
    }
}

TEST (PlenthMaster, SkipExistingAddsTheNewFilesToTheEarlierReport)
{
    Folder folder;
    writeFloatWav (folder / "a.wav", noise (2, 1.0, rate, 0.3f, 1));
    writeFloatWav (folder / "b.wav", noise (2, 1.0, rate, 0.2f, 2));
    ASSERT_EQ (runIn (folder.path, { "--json", "report.json", "b.wav" }).exitCode, 0);
    const auto first = juce::JSON::parse (folder / "report.json");

    const auto again = runIn (folder.path, { "--skip-existing", "--json", "report.json", "a.wav", "b.wav" });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    const auto merged = juce::JSON::parse (folder / "report.json");
    ASSERT_EQ (merged["files"].size(), 2);
    EXPECT_EQ (juce::JSON::toString (merged["files"][0]), juce::JSON::toString (first["files"][0])) << "b.wav's numbers as the first run wrote them";
    EXPECT_EQ (merged["files"][1]["input"].toString(), "a.wav");
    EXPECT_TRUE ((bool) merged["files"][1]["mastered"]);
}

TEST (PlenthMaster, ARunStoppedWhileItWritesLeavesNothingBehind)
{
    Folder folder;
    const auto input = folder / "long.wav";
    writeFloatWav (input, noise (2, 240.0, rate, 0.2f, 9));
    for (const int signal : { SIGKILL, SIGINT, SIGTERM, SIGHUP })
    {
        const auto out = folder / ("out-" + std::to_string (signal)).c_str();
        out.createDirectory();
        EXPECT_TRUE (stoppedWhileWriting (input, out, signal).empty()) << "signal " << signal << ": a master seen only when whole";
    }
}

TEST (PlenthMaster, ADiskThatIgnoresCaseAndHasNoNamelessFilesIsAsSafe)
{
    Folder folder;
    FatDisk fat (folder);
    if (! fat.mounted)
        GTEST_SKIP() << fat.reason;
    const auto disk = fat.mountPoint;
    for (const char* name : { "a/Song.wav", "b/song.wav" })
    {
        disk.getChildFile (name).getParentDirectory().createDirectory();
        writeFloatWav (disk.getChildFile (name), noise (2, juce::String (name).startsWith ("a") ? 1.0 : 2.0, rate, 0.2f, 5));
    }
    const auto inputs = treeOf (disk);
    // one output for two inputs on this disk: the second is refused, with --force too
    for (const juce::String force : { "", "--force" })
    {
        juce::StringArray arguments { "-j", "1", "-o", "out" + force, "a/Song.wav", "b/song.wav" };
        if (force.isNotEmpty())
            arguments.insert (0, force);
        const auto run = runIn (disk, arguments);
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("the master of b/song.wav out" + force + "/song.plenth-streaming.wav would replace the master of a/Song.wav out" + force
                                          + "/Song.plenth-streaming.wav"))
            << run.output;
        const auto out = disk.getChildFile ("out" + force);
        EXPECT_EQ (out.findChildFiles (juce::File::findFiles, false).size(), 1);
        EXPECT_EQ (readWav (out.getChildFile ("Song.plenth-streaming.wav")).getNumSamples(), 48000) << "the first input's master (1 s), whole";
    }
    for (const auto& [name, bytes] : inputs)
        EXPECT_EQ (treeOf (disk)[name], bytes) << name;

    // stopped: a signal it can catch removes its hidden file; one it cannot leaves it to the next run
    const auto input = disk.getChildFile ("long.wav");
    writeFloatWav (input, noise (2, 120.0, rate, 0.2f, 9));
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        const auto out = disk.getChildFile ("stopped-" + juce::String (signal));
        out.createDirectory();
        EXPECT_TRUE (stoppedWhileWriting (input, out, signal).empty()) << "signal " << signal;
    }
    const auto out = disk.getChildFile ("killed");
    out.createDirectory();
    EXPECT_EQ (stoppedWhileWriting (input, out, SIGKILL).size(), 1u) << "the hidden file a run killed outright could not remove";
    const auto next = runIn (disk, { "-j", "1", "-o", "killed", "long.wav" });
    EXPECT_EQ (next.exitCode, 0) << next.output;
    EXPECT_EQ (treeOf (out).size(), 1u) << "the next run removed it; only its master is there";
    EXPECT_TRUE (out.getChildFile ("long.plenth-streaming.wav").existsAsFile());
}

TEST (PlenthMaster, TwoRunsWritingOneOutputLeaveOneWholeMaster)
{
    Folder folder;
    for (const char* name : { "one/song.wav", "two/song.wav" })
    {
        (folder / name).getParentDirectory().createDirectory();
        writeFloatWav (folder / name, noise (2, 8.0, rate, juce::String (name).startsWith ("one") ? 0.2f : 0.05f, 7));
    }
    // each alone, as a reference
    for (const char* solo : { "one", "two" })
        ASSERT_EQ (runMaster ({ "-o", (folder / (juce::String ("solo-") + solo).toRawUTF8()).getFullPathName(), (folder / (juce::String (solo) + "/song.wav").toRawUTF8()).getFullPathName() }).exitCode, 0);

    const auto out = folder / "out";
    out.createDirectory();
    auto first = startMaster ({ "-o", out.getFullPathName(), (folder / "one/song.wav").getFullPathName() });
    auto second = startMaster ({ "-o", out.getFullPathName(), (folder / "two/song.wav").getFullPathName() });
    const test::Run runs[] = { finish (*first), finish (*second) };
    const juce::String outputs[] = { runs[0].output, runs[1].output };
    const int codes[] = { runs[0].exitCode, runs[1].exitCode };

    EXPECT_EQ (codes[0] + codes[1], 1) << outputs[0] << outputs[1] << ": one master, one refusal";
    EXPECT_TRUE ((outputs[0] + outputs[1]).contains ("exists; use --force to replace it")) << outputs[0] << outputs[1];
    const auto master = out.getChildFile ("song.plenth-streaming.wav");
    EXPECT_TRUE (sameSamples (master, folder / "solo-one/song.plenth-streaming.wav") || sameSamples (master, folder / "solo-two/song.plenth-streaming.wav"))
        << "the master is one of the two, whole";
    EXPECT_EQ (treeOf (out).size(), 1u) << "nothing unfinished is left";
}

TEST (PlenthMaster, TheShardsOfARunMasterWhatTheWholeRunMasters)
{
    Folder folder;
    unsigned seed = 30;
    for (const char* name : { "cat/x/1.wav", "cat/x/2.wav", "cat/y/1.wav", "cat/z/1.wav", "cat/z/2.wav" })
    {
        (folder / name).getParentDirectory().createDirectory();
        writeFloatWav (folder / name, noise (2, 1.0, rate, 0.1f * (float) (seed % 3 + 1), seed));
        ++seed;
    }
    for (const juce::String perFolder : { "", "--album-per-folder" })
    {
        const auto whole = "whole" + perFolder;
        juce::StringArray arguments { "-j", "1", "-o", whole, "cat" };
        if (perFolder.isNotEmpty())
            arguments.add (perFolder);
        ASSERT_EQ (runIn (folder.path, arguments).exitCode, 0);
        for (int shard = 1; shard <= 3; ++shard)
        {
            arguments.set (3, "shards" + perFolder);
            arguments.add ("--shard=" + juce::String (shard) + "/3");
            const auto run = runIn (folder.path, arguments);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            arguments.removeString ("--shard=" + juce::String (shard) + "/3");
        }
        const auto wholeTree = treeOf (folder / whole.toRawUTF8()), shardsTree = treeOf (folder / ("shards" + perFolder).toRawUTF8());
        ASSERT_EQ (wholeTree.size(), shardsTree.size()) << perFolder;
        for (const auto& [name, what] : wholeTree)
        {
            EXPECT_TRUE (what == "folder" || sameSamples (folder / (whole + "/" + name).toRawUTF8(), folder / ("shards" + perFolder + "/" + name).toRawUTF8()))
                << perFolder << " " << name;
        }
    }
}

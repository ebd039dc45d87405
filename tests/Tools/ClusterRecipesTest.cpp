// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The README's recipes for a catalogue across machines, run as written: Slurm's command for
// every task of the array at once, and GNU parallel over ssh to an sshd of the test's own on
// 127.0.0.1, in the folder they were started from, over names with spaces and quotes.
#include "support/MasterRuns.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace plenth;
using namespace plenth::test;
namespace fs = std::filesystem;

namespace
{
constexpr double rate = 48000.0;

const char* const catalogue[] = { "catalogue/first album/01 Intro.wav", "catalogue/first album/02 It's \"the\" Song.wav",
                                  "catalogue/second album/01 Intro.wav", "catalogue/second album/02 $HOME & co.wav", "catalogue/single.wav" };

/** A recipe of the README's: the text between start and end. */
juce::String recipe (const juce::String& start, const juce::String& end)
{
    const auto readme = juce::File (PLENTH_SOURCE_DIR "/README.md").loadFileAsString();
    return readme.fromFirstOccurrenceOf (start, true, false).upToFirstOccurrenceOf (end, false, false);
}

/** Every file under a folder with its bytes. */
std::map<juce::String, juce::MemoryBlock> filesOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        file.loadFileAsData (files[file.getRelativePathFrom (folder)]);
    return files;
}

void makeCatalogue (const Folder& folder)
{
    unsigned seed = 40;
    for (const char* name : catalogue)
    {
        (folder / name).getParentDirectory().createDirectory();
        writeFloatWav (folder / name, noise (2, 1.0, rate, 0.1f, seed++));
    }
}

/** A shell command in folder, with plenth-master on the PATH; its exit code and output. */
Run shellIn (const juce::File& folder, const juce::String& command, const juce::String& environment = {})
{
    juce::ChildProcess process;
    const auto script = "cd '" + folder.getFullPathName() + "' && export PATH='" + juce::File (PLENTH_MASTER).getParentDirectory().getFullPathName() + "':\"$PATH\" "
                        + environment + " && " + command;
    EXPECT_TRUE (process.start (juce::StringArray { "bash", "-c", script }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    return finish (process);
}

/** Each input's master and report in place: every report lists its shard's files, and all
    of them together list each input once. */
void expectEveryMasterAndReport (const Folder& folder, int shards)
{
    std::map<juce::String, int> reported;
    for (int shard = 1; shard <= shards; ++shard)
    {
        const auto report = juce::JSON::parse (folder / ("mastered/report-" + std::to_string (shard) + ".json").c_str());
        for (int i = 0; i < report["files"].size(); ++i)
        {
            EXPECT_TRUE ((bool) report["files"][i]["mastered"]) << report["files"][i]["input"].toString();
            ++reported[report["files"][i]["input"].toString()];
        }
    }
    for (const char* name : catalogue)
    {
        const auto relative = juce::String (name).fromFirstOccurrenceOf ("catalogue/", false, false);
        EXPECT_TRUE ((folder / ("mastered/" + relative.upToLastOccurrenceOf (".", false, false) + ".plenth-streaming.wav").toRawUTF8()).existsAsFile()) << name;
        EXPECT_EQ (reported["catalogue/" + relative], 1) << name << " in one report";
    }
}

/** An sshd of the test's own on 127.0.0.1: a port, a host key and a key for the client made
    for it, the build's folder on the sessions' PATH; stopped when this goes. */
struct LocalSsh
{
    explicit LocalSsh (const Folder& folder)
    {
        if (! juce::File (PLENTH_SSHD).existsAsFile())
        {
            reason = "no sshd at " PLENTH_SSHD " (scripts/setup.sh --tests unpacks one)";
            return;
        }
        const auto at = [&] (const char* name)
        { return (folder / name).getFullPathName(); };
        for (const char* key : { "host", "client" })
            shellIn (folder.path, juce::String ("ssh-keygen -q -t ed25519 -N '' -f ") + key);
        (folder / "client.pub").copyFileTo (folder / "authorized_keys");
        port = freePort();
        // As root, sshd wants its own user and its own empty folder: both are given to it alone,
        // in a mount namespace of its own, and the machine's users and /run stay as they are.
        const juce::String asRoot = "cp /etc/passwd passwd && echo 'sshd:x:65534:65534:sshd:/nonexistent:/usr/sbin/nologin' >> passwd"
                                    " && mount --bind passwd /etc/passwd && mount -t tmpfs -o mode=755 tmpfs /run && mkdir -m 755 /run/sshd && ";
        const auto options = juce::StringArray { "-D", "-e", "-f", "/dev/null", "-o", "ListenAddress=127.0.0.1:" + juce::String (port), "-o", "HostKey=" + at ("host"),
                                                 "-o", "AuthorizedKeysFile=" + at ("authorized_keys"), "-o", "PidFile=none", "-o", "UsePAM=no", "-o", "StrictModes=no",
                                                 "-o", "PermitRootLogin=prohibit-password", "-o", "PasswordAuthentication=no",
                                                 "-o", "SetEnv=PATH=" + juce::File (PLENTH_MASTER).getParentDirectory().getFullPathName() + ":/usr/bin:/bin" };
        juce::StringArray command { "unshare", "--mount", "--propagation", "private", "sh", "-c",
                                    "cd \"$0\" && " + (geteuid() == 0 ? asRoot : juce::String()) + "exec \"$@\"", folder.path.getFullPathName(), PLENTH_SSHD };
        if (geteuid() != 0)
            command.removeRange (0, 4);
        command.addArray (options);
        server.start (command, juce::ChildProcess::wantStdErr);
        client = "ssh -F /dev/null -p " + juce::String (port) + " -i " + at ("client")
                 + " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR";
        for (int i = 0; i < 100 && ! answers(); ++i)
            juce::Thread::sleep (100);
        if (! answers())
            reason = "the test's sshd did not answer: " + server.readAllProcessOutput().toStdString();
    }
    ~LocalSsh() { server.kill(); }

    bool answers() { return shellIn (juce::File ("/"), client + " 127.0.0.1 true").exitCode == 0; }

    static int freePort()
    {
        const int s = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind (s, reinterpret_cast<sockaddr*> (&address), size);
        ::getsockname (s, reinterpret_cast<sockaddr*> (&address), &size);
        ::close (s);
        return ntohs (address.sin_port);
    }

    juce::ChildProcess server;
    juce::String client;
    int port = 0;
    std::string reason;
};
} // namespace

TEST (ClusterRecipes, SlurmsTasksPutEveryMasterAndReportInItsPlace)
{
    const auto body = recipe ("'plenth-master", "'\n```").fromFirstOccurrenceOf ("'", false, false);
    ASSERT_TRUE (body.contains ("--shard $SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT")) << body;
    Folder folder;
    makeCatalogue (folder);
    const auto inputs = filesOf (folder / "catalogue");
    const auto allTasks = [&] (const juce::String& more)
    {
        // every task of the array at once, as Slurm would run them, in the folder it was submitted from
        std::vector<std::unique_ptr<juce::ChildProcess>> tasks;
        for (int task = 1; task <= 8; ++task)
        {
            tasks.push_back (std::make_unique<juce::ChildProcess>());
            const auto script = "cd '" + folder.path.getFullPathName() + "' && PATH='" + juce::File (PLENTH_MASTER).getParentDirectory().getFullPathName()
                                + "':$PATH SLURM_ARRAY_TASK_ID=" + juce::String (task) + " SLURM_ARRAY_TASK_COUNT=8 && " + body + more;
            EXPECT_TRUE (tasks.back()->start (juce::StringArray { "bash", "-c", script }));
        }
        std::vector<int> codes;
        for (auto& task : tasks)
            codes.push_back (finish (*task).exitCode);
        return codes;
    };
    for (const int code : allTasks (""))
        EXPECT_EQ (code, 0);
    expectEveryMasterAndReport (folder, 8);
    EXPECT_TRUE (filesOf (folder / "catalogue") == inputs) << "every input as it was";

    const auto mastered = filesOf (folder / "mastered");
    const auto again = allTasks ("");
    EXPECT_GT (std::count (again.begin(), again.end(), 1), 0) << "a task whose masters are there refuses them";
    EXPECT_TRUE (filesOf (folder / "mastered") == mastered) << "no master or report replaced by a refusal";
    for (const int code : allTasks (" --skip-existing"))
        EXPECT_EQ (code, 0);
    EXPECT_TRUE (filesOf (folder / "mastered") == mastered);
}

TEST (ClusterRecipes, GnuParallelOverSshPutsEveryMasterAndReportInItsPlace)
{
    Folder folder;
    LocalSsh ssh (folder);
    if (! ssh.reason.empty())
        FAIL() << ssh.reason;
    auto command = recipe ("seq 8 | parallel", "\n```").replace ("\\\n", " ");
    ASSERT_TRUE (command.contains ("--sshlogin 2/node1,2/node2")) << command;
    command = command.replace ("2/node1,2/node2", "2/127.0.0.1");

    // parallel's own folder (~/.parallel) in a home of the test's, beside the catalogue
    Folder home;
    (home / ".parallel").createDirectory();
    (home / ".parallel/will-cite").create();
    Folder catalogueFolder;
    makeCatalogue (catalogueFolder);
    const auto inputs = filesOf (catalogueFolder / "catalogue");
    const auto environment = "HOME='" + home.path.getFullPathName() + "' PARALLEL_SSH='" + ssh.client + "'";

    const auto first = shellIn (catalogueFolder.path, command, environment);
    EXPECT_EQ (first.exitCode, 0) << first.output;
    expectEveryMasterAndReport (catalogueFolder, 8);
    EXPECT_TRUE (filesOf (catalogueFolder / "catalogue") == inputs) << "every input as it was";

    const auto mastered = filesOf (catalogueFolder / "mastered");
    EXPECT_NE (shellIn (catalogueFolder.path, command, environment).exitCode, 0) << "a second run refuses the masters that are there";
    EXPECT_TRUE (filesOf (catalogueFolder / "mastered") == mastered) << "and replaces nothing";
    const auto skipping = shellIn (catalogueFolder.path, command.replace ("plenth-master -j 1", "plenth-master -j 1 --skip-existing"), environment);
    EXPECT_EQ (skipping.exitCode, 0) << skipping.output;
    EXPECT_TRUE (filesOf (catalogueFolder / "mastered") == mastered);
    EXPECT_TRUE (filesOf (catalogueFolder / "catalogue") == inputs);
}

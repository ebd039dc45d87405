// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "master/Plan.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace plenth::master;

namespace
{
Options optionsFrom (std::vector<std::string> arguments)
{
    std::string error;
    arguments.push_back ("unused.wav");
    auto options = parseOptions (arguments, error);
    EXPECT_TRUE (options.has_value()) << error;
    return options.value_or (Options {});
}

constexpr int floatWavInput = SF_FORMAT_WAV | SF_FORMAT_FLOAT, flac16Input = SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
              aiff24Input = SF_FORMAT_AIFF | SF_FORMAT_PCM_24, mp3Input = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

/** What was found: a named file and a folder's tree. */
const FoundInputs found { { { "named.wav", "", floatWavInput },
                            { "music/a.flac", ".", flac16Input },
                            { "music/x/b.aiff", "x", aiff24Input },
                            { "music/x/y/c.mp3", "x/y", mp3Input } },
                          2 };

/** A disk where the existing paths are files, and two paths are one place where place says. */
Disk diskWith (
    const std::set<std::string>& existing, std::function<std::string (const std::string&)> place = [] (const std::string& path)
                                           { return path; })
{
    return { [existing] (const std::string& path)
             { return existing.count (path) > 0 ? FileKind::file : FileKind::missing; },
             place,
             [] (const std::string&)
             { return std::optional<FileId>(); },
             [] (const std::string&)
             { return false; } };
}

Plan planOf (const std::vector<std::string>& arguments, const std::set<std::string>& existing = {})
{
    return planRun (optionsFrom (arguments), found, diskWith (existing));
}

std::vector<std::string> outputsOf (const Plan& plan)
{
    std::vector<std::string> outputs;
    for (const auto& file : plan.files)
        outputs.push_back (file.output);
    return outputs;
}
} // namespace

TEST (Plan, OutputsMirrorTheTreeInTheFormatChosen)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::vector<std::string> outputs;
    } cases[] = {
        { {}, { "named.plenth-streaming.wav", "music/a.plenth-streaming.wav", "music/x/b.plenth-streaming.wav", "music/x/y/c.plenth-streaming.wav" } },
        { { "-o", "out", "--seed", "club" }, { "out/named.plenth-club.wav", "out/a.plenth-club.wav", "out/x/b.plenth-club.wav", "out/x/y/c.plenth-club.wav" } },
        { { "-o", "out", "--format", "same" }, { "out/named.plenth-streaming.wav", "out/a.plenth-streaming.flac", "out/x/b.plenth-streaming.aiff", "out/x/y/c.plenth-streaming.mp3" } },
        { { "--format", "ogg" }, { "named.plenth-streaming.ogg", "music/a.plenth-streaming.ogg", "music/x/b.plenth-streaming.ogg", "music/x/y/c.plenth-streaming.ogg" } },
        { { "--analyze" }, { "", "", "", "" } },
    };
    for (const auto& c : cases)
    {
        const auto plan = planOf (c.arguments);
        EXPECT_EQ (outputsOf (plan), c.outputs) << ::testing::PrintToString (c.arguments);
        EXPECT_EQ (plan.notAudio, 2);
    }
}

TEST (Plan, ChoosesEachFormatFromTheInputs)
{
    using C = OutputFormat::Container;
    using S = OutputFormat::Samples;
    const struct
    {
        FormatChoice choice;
        int input;
        OutputFormat expected;
    } cases[] = {
        { FormatChoice::float32, flac16Input, { C::wav, S::float32 } },
        { FormatChoice::pcm16, floatWavInput, { C::wav, S::pcm16 } },
        { FormatChoice::pcm24, flac16Input, { C::wav, S::pcm24 } },
        { FormatChoice::flac, flac16Input, { C::flac, S::pcm16 } },
        { FormatChoice::flac, floatWavInput, { C::flac, S::pcm24 } },
        { FormatChoice::flac, mp3Input, { C::flac, S::pcm24 } },
        { FormatChoice::mp3, floatWavInput, { C::mp3, S::lossy } },
        { FormatChoice::same, SF_FORMAT_WAV | SF_FORMAT_PCM_16, { C::wav, S::pcm16 } },
        { FormatChoice::same, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, { C::wav, S::pcm16 } },
        { FormatChoice::same, SF_FORMAT_W64 | SF_FORMAT_PCM_32, { C::wav, S::float32 } },
        { FormatChoice::same, aiff24Input, { C::aiff, S::pcm24 } },
        { FormatChoice::same, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, { C::flac, S::pcm24 } },
        { FormatChoice::same, mp3Input, { C::mp3, S::lossy } },
        { FormatChoice::same, SF_FORMAT_OGG | SF_FORMAT_OPUS, { C::ogg, S::lossy } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chooseFormat (c.choice, c.input), c.expected) << "--format " << formatOptionName (c.choice) << " of 0x" << std::hex << c.input;
}

TEST (Options, ReadAsUsersWriteThem)
{
    const struct
    {
        std::vector<std::string> arguments;
        int seed;
        std::vector<std::string> inputs;
        std::string error;
    } cases[] = {
        { { "--seed=club", "a.wav" }, 2, { "a.wav" }, "" },
        { { "--seed", "balanced", "--water=50", "a.wav" }, 1, { "a.wav" }, "" },
        { { "--target", "-16", "--", "-live.wav", "--force" }, 0, { "-live.wav", "--force" }, "" },
        { { "-live.wav" }, 0, {}, "unknown option -live.wav" },
        { { "-h1-h", "a.wav" }, 0, {}, "unknown option -h1-h" },
        { { "-j2", "a.wav" }, 0, { "a.wav" }, "" },
        { { "[Live]", "a.wav", "[b,c].wav" }, 0, { "[Live]", "a.wav", "[b,c].wav" }, "" },
        { { "--seed=loud", "a.wav" }, 0, {}, "--seed must be streaming, balanced or club, not 'loud'" },
        { { "--water=200", "a.wav" }, 0, {}, "--water must be a percentage from 0 to 130, not '200'" },
        { { "a.wav", "--jobs" }, 0, {}, "option --jobs needs a value" },
        { { "--" }, 0, {}, "no input files" },
        // an empty value (a script's unset variable) is an error, never the next argument
        { { "--json=", "a.wav", "b.wav" }, 0, {}, "--json needs a file name, or - for standard output" },
        { { "--json", "", "a.wav" }, 0, {}, "--json needs a file name, or - for standard output" },
        { { "--plot=", "a.wav" }, 0, {}, "--plot needs a file name" },
        { { "-o=", "a.wav" }, 0, {}, "-o needs a folder name" },
        { { "--seed=", "a.wav" }, 0, {}, "--seed needs a seed: streaming, balanced or club" },
        { { "-o=out", "--seed=balanced", "a.wav" }, 1, { "a.wav" }, "" },
        { { "--", "--json=", "a.wav" }, 0, { "--json=", "a.wav" }, "" },
        { { "--shard", "2/3", "a.wav" }, 0, { "a.wav" }, "" },
        { { "--shard", "4/3", "a.wav" }, 0, {}, "--shard must be I/N, the I-th of N shares (1 <= I <= N <= 100000), not '4/3'" },
        { { "--shard=0/3", "a.wav" }, 0, {}, "--shard must be I/N, the I-th of N shares (1 <= I <= N <= 100000), not '0/3'" },
        { { "--album", "--album-per-folder", "a.wav" }, 0, {}, "--album makes one album of every input and --album-per-folder one of each folder: give one" },
    };
    for (const auto& c : cases)
    {
        std::string error;
        const auto options = parseOptions (c.arguments, error);
        const auto what = ::testing::PrintToString (c.arguments);
        EXPECT_EQ (error, c.error) << what;
        ASSERT_EQ (options.has_value(), c.error.empty()) << what;
        if (options)
        {
            EXPECT_EQ (options->settings.seed, c.seed) << what;
            EXPECT_EQ (options->inputs, c.inputs) << what;
        }
    }
}

TEST (Plan, RefusesOutputsThatExistUnlessToldWhatToDo)
{
    const std::set<std::string> existing { "music/a.plenth-streaming.wav" };
    const struct
    {
        std::vector<std::string> arguments;
        std::string refusal;
        bool skip;
    } cases[] = {
        { {}, "music/a.plenth-streaming.wav exists; use --force to replace it", false },
        { { "--force" }, "", false },
        { { "--skip-existing" }, "", true },
    };
    for (const auto& c : cases)
    {
        const auto plan = planOf (c.arguments, existing);
        EXPECT_EQ (plan.files[1].refusal, c.refusal) << ::testing::PrintToString (c.arguments);
        EXPECT_EQ (plan.files[1].skip, c.skip) << ::testing::PrintToString (c.arguments);
        for (size_t i : { 0u, 2u, 3u })
            EXPECT_TRUE (plan.files[i].refusal.empty() && ! plan.files[i].skip) << plan.files[i].input;
    }
}

TEST (Plan, NothingTheRunWritesIsAnInputOrWrittenTwiceForceOrNot)
{
    // paths of one file are told apart only by the disk: here "song.wav" and "./song.wav" are
    // one file, as a link would be
    const auto identity = [] (const std::string& path)
    { return path.starts_with ("./") ? path.substr (2) : path; };
    const FoundInputs songs { { { "song.wav", "", floatWavInput }, { "song.plenth-streaming.wav", "", floatWavInput } }, 0 };
    const FoundInputs twins { { { "song.wav", "", floatWavInput }, { "song.flac", "", flac16Input } }, 0 };
    const FoundInputs single { { { "song.wav", "", floatWavInput } }, 0 };
    const struct
    {
        std::vector<std::string> arguments;
        const FoundInputs& found;
        std::string refusal;
    } cases[] = {
        { { "--json", "./song.wav" }, single, "the report ./song.wav would replace the input song.wav" },
        { { "--force", "--plot", "song.wav" }, single, "the plot of song.wav song.wav would replace the input song.wav" },
        { { "--force" }, songs, "the master of song.wav song.plenth-streaming.wav would replace the input song.plenth-streaming.wav" },
        { {}, twins, "the master of song.flac song.plenth-streaming.wav would replace the master of song.wav song.plenth-streaming.wav" },
        { { "--json", "song.plenth-streaming.wav" }, single, "the report song.plenth-streaming.wav would replace the master of song.wav song.plenth-streaming.wav" },
        { { "--json", "report.json" }, found, "report.json exists; use --force to replace it" },
        { { "--json", "report.json", "--force" }, found, "" },
        { { "--json", "report.json", "--skip-existing" }, found, "report.json exists and is not a report of plenth-master's: --skip-existing adds only to one" },
    };
    for (const auto& c : cases)
    {
        std::string error;
        auto arguments = c.arguments;
        for (const auto& input : c.found.inputs)
            arguments.push_back (input.path);
        const auto options = parseOptions (arguments, error);
        ASSERT_TRUE (options.has_value()) << error;
        const auto plan = planRun (*options, c.found, diskWith ({ "report.json" }, identity));
        EXPECT_EQ (plan.refusal, c.refusal) << ::testing::PrintToString (c.arguments);
        // a run that could only harm is a wrong command line; an output in the way, a file not written
        EXPECT_EQ (plan.refusalExit, c.refusal.empty() ? 0 : c.refusal.find (" exists") != std::string::npos ? 1
                                                                                                             : 2)
            << ::testing::PrintToString (c.arguments);
    }
}

TEST (Plan, EveryInputIsInExactlyOneShardAndAFolderStaysWhole)
{
    // ten inputs in four folders, found in an order that is not the sorted one
    FoundInputs many;
    for (const char* path : { "b/2.wav", "a/1.wav", "c/1.wav", "a/2.wav", "d/1.wav", "b/1.wav", "a/3.wav", "c/2.wav", "d/2.wav", "d/3.wav" })
        many.inputs.push_back ({ path, "", floatWavInput, {} });
    for (const bool perFolder : { false, true })
        for (const int shards : { 1, 2, 3, 7 })
        {
            std::map<std::string, int> shardOf;
            std::set<std::string> foldersSeen;
            for (int shard = 1; shard <= shards; ++shard)
            {
                std::vector<std::string> arguments { "--shard", std::to_string (shard) + "/" + std::to_string (shards) };
                if (perFolder)
                    arguments.push_back ("--album-per-folder");
                const auto plan = planRun (optionsFrom (arguments), many, diskWith ({}));
                std::set<std::string> folders;
                for (const auto& file : plan.files)
                {
                    EXPECT_TRUE (shardOf.emplace (file.input, shard).second) << file.input << " in two shards";
                    folders.insert (file.input.substr (0, 1));
                }
                // shares are equal: by files, or with --album-per-folder by folders
                const size_t things = perFolder ? 4 : 10, share = perFolder ? folders.size() : plan.files.size();
                EXPECT_LE (share, things / (size_t) shards + 1) << shard << "/" << shards;
                EXPECT_GE (share, things / (size_t) shards) << shard << "/" << shards;
                for (const auto& folder : folders)
                {
                    EXPECT_TRUE (! perFolder || foldersSeen.insert (folder).second) << "folder " << folder << " split across shards of " << shards;
                }
            }
            EXPECT_EQ (shardOf.size(), many.inputs.size()) << shards << " shards leave an input out";
        }
}

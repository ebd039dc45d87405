// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Controls.h"
#include "Engine/DelayLine.h"
#include "Engine/StreamingServices.h"
#include "master/AudioWriter.h"
#include "master/Plot.h"
#include "support/Ebur128Reference.h"
#include "support/HostedPlugin.h"
#include "support/MasterRuns.h"
#include "support/MessageLoop.h"
#include "support/Pictures.h"
#include "support/Signals.h"
#include "support/SyntheticSong.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;

} // namespace

TEST (PlenthMaster, RefusesBadInputWithOneLineAndLeavesNothingBehind)
{
    Folder folder;
    writeFloatWav (folder / "song.wav", noise (2, 2.0, rate, 0.3, 1));
    writeFloatWav (folder / "short.wav", noise (2, 0.3, rate, 0.3, 2));
    writeFloatWav (folder / "hi-res.wav", noise (2, 1.0, 96000.0, 0.3, 5), 96000.0);
    writeFloatWav (folder / "three.wav", noise (3, 1.0, rate, 0.3, 3));
    (folder / "notes.wav").replaceWithText ("not audio at all");
    (folder / "taken.wav").replaceWithText ("keep");
    writeFloatWav (folder / "taken-src.wav", noise (2, 1.0, rate, 0.3, 4));
    (folder / "taken-src.plenth-streaming.wav").replaceWithText ("keep me");

    const auto path = [&] (const char* name)
    { return (folder / name).getFullPathName(); };
    const juce::String top (juce::roundToInt (controls::water.high)), overTheTop (juce::roundToInt (controls::water.high) + 1);
    const struct
    {
        juce::StringArray arguments;
        juce::String file, message;
        int exitCode;
    } cases[] = {
        { { path ("missing.wav") }, "missing.wav", "no such file", 1 },
        { { path ("notes.wav") }, "notes.wav", "not an audio format this program can read", 1 },
        { { path ("three.wav") }, "three.wav", "has 3 channels; only mono and stereo files can be mastered", 1 },
        { { path ("short.wav") }, "short.wav", "is 0.30 s long; its loudness cannot be measured in less than 0.4 s", 1 },
        { { path ("taken-src.wav") }, "taken-src.plenth-streaming.wav", "exists; use --force to replace it", 1 },
        { { "--bogus", path ("song.wav") }, "", "unknown option --bogus", 2 },
        { { "--water", overTheTop, path ("song.wav") }, "", "--water must be a percentage from 0 to " + top + ", not '" + overTheTop + "'", 2 },
        { { "--water", "lots", path ("song.wav") }, "", "--water must be a percentage from 0 to " + top + ", not 'lots'", 2 },
        { { "--sun", "-100.5", path ("song.wav") }, "", "--sun must be a percentage from -100 to 100, not '-100.5'", 2 },
        { { "--seed", "loud", path ("song.wav") }, "", "--seed must be streaming, balanced or club, not 'loud'", 2 },
        { { "--format", "12", path ("song.wav") }, "", "--format must be float, 24, 16, flac, mp3, ogg or same, not '12'", 2 },
        { { "--target", "-4", path ("song.wav") }, "", "--target must be a loudness from -30 to -5 LUFS, not '-4'", 2 },
        { { "--target", "loud", path ("song.wav") }, "", "--target must be a loudness from -30 to -5 LUFS, not 'loud'", 2 },
        { { path ("song.wav"), "--target" }, "", "option --target needs a value", 2 },
        { { path ("song.wav"), "--plot" }, "", "option --plot needs a value", 2 },
        { { "-j", "0", path ("song.wav") }, "", "-j must be a whole number from 1 to 256, not '0'", 2 },
        { { "--jobs", "1.5", path ("song.wav") }, "", "--jobs must be a whole number from 1 to 256, not '1.5'", 2 },
        { { "--jobs", "many", path ("song.wav") }, "", "--jobs must be a whole number from 1 to 256, not 'many'", 2 },
        { { "-j", "257", path ("song.wav") }, "", "-j must be a whole number from 1 to 256, not '257'", 2 },
        { { path ("song.wav"), "-j" }, "", "option -j needs a value", 2 },
        { { path ("song.wav"), "--json" }, "", "option --json needs a value", 2 },
        { { "-o", "--force", path ("song.wav") }, "", "-o needs a folder name", 2 },
        { { "-o", "-o=out", path ("song.wav") }, "", "-o needs a folder name", 2 },
        { { "--album=yes", path ("song.wav") }, "", "option --album takes no value", 2 },
        { {}, "", "no input files", 2 },
        { { "--ceiling", "-7", path ("song.wav") }, "", "--ceiling must be a level from -6 to -0.1 dBTP, not '-7'", 2 },
        { { "--ceiling", "0", path ("song.wav") }, "", "--ceiling must be a level from -6 to -0.1 dBTP, not '0'", 2 },
        { { "--ceiling", "low", path ("song.wav") }, "", "--ceiling must be a level from -6 to -0.1 dBTP, not 'low'", 2 },
        { { "--rate", "1000", path ("song.wav") }, "", "--rate must be a whole number of Hz from 8000 to 384000, not '1000'", 2 },
        { { "--rate", "44100.5", path ("song.wav") }, "", "--rate must be a whole number of Hz from 8000 to 384000, not '44100.5'", 2 },
        { { path ("song.wav"), "--rate" }, "", "option --rate needs a value", 2 },
        { { "--force", "--skip-existing", path ("song.wav") }, "", "--force replaces outputs that exist and --skip-existing keeps them: give one", 2 },
        { { "--analyze", "--album", path ("song.wav") }, "", "--analyze only measures: it takes no --album, -o or --plot", 2 },
        { { "--analyze", "--plot", path ("p.png"), path ("song.wav") }, "", "--analyze only measures: it takes no --album, -o or --plot", 2 },
        { { "--format", "mp3", path ("hi-res.wav") }, "hi-res.wav", "MP3, 320 kbit/s cannot hold 96000 Hz (MP3 holds 8 to 48 kHz; --rate converts)", 1 },
    };

    const auto before = folder.allNames();
    std::map<juce::String, juce::MemoryBlock> contents;
    for (const auto& name : before)
        (folder / name.toRawUTF8()).loadFileAsData (contents[name]);

    for (const auto& c : cases)
    {
        const auto run = runMaster (c.arguments);
        const auto what = c.arguments.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, c.exitCode) << what << "\n"
                                             << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << what << "\n"
                                                      << run.output;
        EXPECT_TRUE (run.output.contains (c.file)) << what << ": names the file\n"
                                                   << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << what << ": one line\n"
                                                                               << run.output;
        EXPECT_EQ (folder.allNames(), before) << what << ": nothing written, nothing left half-written";
    }
    for (const auto& [name, data] : contents)
    {
        juce::MemoryBlock now;
        (folder / name.toRawUTF8()).loadFileAsData (now);
        EXPECT_EQ (now, data) << name << " is unchanged";
    }
}

TEST (PlenthMaster, MastersLikeTheHostedPluginAfterOneListeningPass)
{
    Folder folder;
    const auto song = syntheticSong (rate, 60.0);
    writeFloatWav (folder / "song.wav", song);

    for (int seed = 0; seed < 3; ++seed)
    {
        const juce::String seedName = juce::String (seeds()[(size_t) seed].name).toLowerCase();
        const auto run = runMaster ({ "--seed", seedName, "-o", (folder / "out").getFullPathName(), (folder / "song.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("integrated")) << "the table";

        const auto mastered = readWav (folder.path.getChildFile ("out/song.plenth-" + seedName + ".wav"));
        ASSERT_EQ (mastered.getNumSamples(), song.getNumSamples()) << "as long as the input";
        EXPECT_NEAR (referenceIntegrated (mastered, rate), seeds()[(size_t) seed].lufs, 1.0) << seedName;

        const auto hosted = hostedMaster (song, seed);
        ASSERT_EQ (hosted.getNumSamples(), mastered.getNumSamples());
        const auto d = differenceBetween (mastered, hosted);
        const int first = std::max (d.firstFrame, 0);
        EXPECT_EQ (d.samples, 0) << seedName << ": bit for bit what the plug-in plays; first differing sample " << d.firstFrame << " ("
                                 << mastered.getSample (0, first) << " against " << hosted.getSample (0, first) << "), largest difference " << d.largest;
    }
}

TEST (PlenthMaster, MastersTheKeptReferenceRenderSampleForSample)
{
    // The reference was rendered when a file was still mastered whole in memory: a mono song at
    // 44.1 kHz whose length is no multiple of the engine's blocks, written in 24 bits as they
    // were then, rounded without dither; the float master is rounded so again here.
    Folder folder;
    constexpr double songRate = 44100.0;
    const auto stereo = syntheticSong (songRate, 3.3, -16.0);
    juce::AudioBuffer<float> song (1, stereo.getNumSamples());
    song.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    writeFloatWav (folder / "song.wav", song, songRate);

    const auto run = runMaster ({ "--seed", "club", "-o", (folder / "out").getFullPathName(), (folder / "song.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    constexpr master::OutputFormat undithered24Bits { master::OutputFormat::Container::wav, master::OutputFormat::Samples::pcm24, false };
    std::string error;
    const auto rounded = folder / "rounded.wav";
    ASSERT_TRUE (master::writeAudio (rounded.getFullPathName().toStdString(), { readWav (folder.path.getChildFile ("out/song.plenth-club.wav")), songRate },
                                     undithered24Bits, error))
        << error;
    const auto mastered = readWav (rounded);
    const auto reference = readWav (juce::File (PLENTH_TOOLS_TEST_DATA).getChildFile ("reference-mono-44k-club.wav"));
    ASSERT_EQ (mastered.getNumChannels(), 1);
    ASSERT_EQ (mastered.getNumSamples(), reference.getNumSamples());
    for (int i = 0; i < reference.getNumSamples(); ++i)
        ASSERT_EQ (mastered.getSample (0, i), reference.getSample (0, i)) << "sample " << i;
}

TEST (PlenthMaster, DrawsLoudnessBeforeAndAfterWithTargetAndCeiling)
{
    Folder folder;
    writeFloatWav (folder / "song.wav", syntheticSong (rate, 20.0));
    const auto picture = folder / "plot.png";
    const auto run = runMaster ({ "--seed", "balanced", "--plot", picture.getFullPathName(), (folder / "song.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid());
    savePicture (image, "plenth-master-plot");
    EXPECT_EQ (image.getWidth(), master::plot::width);
    using namespace master::plot;
    EXPECT_TRUE (looksLike (image, 4, height - 4, backgroundColour(), 2)) << "the background";
    EXPECT_TRUE (looksLike (image, chartLeft + 4, yFor (-11.0), targetColour(), 2)) << "the seed's target at -11 LUFS";
    EXPECT_TRUE (looksLike (image, chartLeft + 4, yFor (-1.0122), ceilingColour(), 2)) << "the true-peak ceiling";

    // the mastered curve sits near the target for most of the song, the original far below it
    int afterNearTarget = 0, beforeNearTarget = 0;
    for (int x = chartLeft + (chartRight - chartLeft) / 2; x < chartRight; x += 10)
        for (int y = yFor (-9.0); y <= yFor (-13.0); ++y)
        {
            afterNearTarget += looksLike (image, x, y, afterColour(), 8) ? 1 : 0;
            beforeNearTarget += looksLike (image, x, y, beforeColour(), 8) ? 1 : 0;
        }
    EXPECT_GT (afterNearTarget, 20);
    EXPECT_EQ (beforeNearTarget, 0);
}

namespace
{
/** The learned gain from plenth-master's table, in dB. */
double learnedGain (const juce::String& output)
{
    return output.fromFirstOccurrenceOf ("learned gain", false, false).trim().getDoubleValue();
}

/** The numbers of the table's measured rows, before and after. */
juce::StringArray measuredNumbers (const juce::String& output)
{
    juce::StringArray numbers;
    for (const auto* row : { "integrated", "max short-term", "true peak", "sample peak" })
    {
        auto columns = juce::StringArray::fromTokens (output.fromFirstOccurrenceOf (juce::String ("  ") + row, false, false)
                                                          .upToFirstOccurrenceOf ("\n", false, false),
                                                      false);
        columns.removeEmptyStrings();
        numbers.addArray (columns, 0, 2);
    }
    return numbers;
}
/** Every number of every table, in the order printed: each table's rows before and after,
    then its learned gain. */
juce::StringArray allTableNumbers (const juce::String& output)
{
    juce::StringArray numbers;
    for (auto line : juce::StringArray::fromLines (output))
        for (const auto* row : { "  integrated", "  max short-term", "  true peak", "  sample peak", "  learned gain" })
            if (line.startsWith (row))
            {
                auto columns = juce::StringArray::fromTokens (line.substring ((int) strlen (row)), false);
                columns.removeEmptyStrings();
                numbers.addArray (columns, 0, columns.size() - 1); // without the unit
            }
    return numbers;
}

} // namespace

TEST (PlenthMaster, DamagedSamplesAreSilencedAndSaidOrRefused)
{
    // what a crashed plug-in upstream or a broken converter leaves in a float file
    Folder folder;
    const auto song = syntheticSong (rate, 30.0);
    writeFloatWav (folder / "clean.wav", song);
    const struct
    {
        const char* name;
        float value;
        int count, spacing;
    } damages[] = {
        { "nan.wav", std::numeric_limits<float>::quiet_NaN(), 100, 1 },
        { "inf.wav", std::numeric_limits<float>::infinity(), 100, 1 },
        { "huge.wav", 1.0e30f, 10, 48000 },
        { "huge-negative.wav", -1.0e30f, 10, 7 },
    };
    for (const auto& d : damages)
    {
        auto damaged = song;
        for (int n = 0; n < d.count; ++n)
            damaged.setSample (0, 5 * (int) rate + n * d.spacing, d.value);
        writeFloatWav (folder / d.name, damaged);
    }

    const auto master = [&] (const char* name, juce::StringArray options = {})
    {
        options.addArray ({ "--seed", "balanced", "-o", (folder / "out").getFullPathName(), (folder / name).getFullPathName() });
        return runMaster (options);
    };
    const auto clean = master ("clean.wav");
    ASSERT_EQ (clean.exitCode, 0) << clean.output;
    EXPECT_FALSE (clean.output.contains ("warning")) << clean.output;

    for (const auto& d : damages)
    {
        const auto run = master (d.name);
        ASSERT_EQ (run.exitCode, 0) << d.name << "\n"
                                    << run.output;
        EXPECT_TRUE (run.output.contains (juce::String (d.name) + ": warning: " + juce::String (d.count)
                                          + " damaged samples (not a number, infinite or beyond +24 dBFS) taken as silence"))
            << run.output;
        const auto numbers = measuredNumbers (run.output);
        EXPECT_EQ (numbers.size(), 8) << run.output;
        for (const auto& number : numbers)
            EXPECT_TRUE (number.containsOnly ("+-.0123456789")) << d.name << ": the table measures finite numbers, not " << number;
        EXPECT_NEAR (learnedGain (run.output), learnedGain (clean.output), 0.2) << d.name << "\n"
                                                                                << run.output;

        const auto mastered = readWav (folder.path.getChildFile ("out/" + juce::File (d.name).getFileNameWithoutExtension() + ".plenth-balanced.wav"));
        EXPECT_NEAR (referenceIntegrated (mastered, rate), -11.0, 0.5) << d.name;
        EXPECT_LT (truePeakDb (mastered, 0, -1), -1.0) << d.name;
    }

    const auto refused = master ("huge.wav", { "--strict", "--force" });
    EXPECT_EQ (refused.exitCode, 1) << refused.output;
    // the damage is found while listening, so the refusal follows that pass's progress line
    EXPECT_TRUE (refused.output.trim().endsWith ("\nplenth-master: " + (folder / "huge.wav").getFullPathName()
                                                 + ": has 10 damaged samples (not a number, infinite or beyond +24 dBFS); refused (--strict)"))
        << refused.output;
    EXPECT_FALSE (refused.output.contains ("integrated")) << "no table for a refused file";
    const auto strictClean = master ("clean.wav", { "--strict", "--force" });
    EXPECT_EQ (strictClean.exitCode, 0) << "a sound file passes --strict\n"
                                        << strictClean.output;
    (folder / "out/huge.plenth-balanced.wav").deleteFile();
    EXPECT_EQ (master ("huge.wav", { "--strict" }).exitCode, 1);
    EXPECT_FALSE ((folder / "out/huge.plenth-balanced.wav").exists()) << "nothing written";
}

TEST (PlenthMaster, ATargetReplacesTheSeedsLoudness)
{
    Folder folder;
    writeFloatWav (folder / "song.wav", syntheticSong (rate, 60.0));
    for (const double target : { -16.0, -23.0 })
    {
        const auto run = runMaster ({ "--seed", "balanced", "--target", juce::String (target), "--force", (folder / "song.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("Balanced (target " + juce::String ((int) target) + " LUFS)")) << run.output;
        EXPECT_NEAR (referenceIntegrated (readWav (folder / "song.plenth-balanced.wav"), rate), target, 1.0) << target;
    }
    const auto version = runMaster ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.output.trim(), "plenth-master " PLENTH_VERSION);
}

TEST (PlenthMaster, AnAlbumKeepsItsTracksApartAndReachesItsSeed)
{
    // Three tracks 3 LU apart, of a material whose peaks stay clear of the dynamics stages, so
    // that one gain for all of them shows as differences kept.
    Folder folder;
    const double levels[] = { 0.2, 0.2 / std::sqrt (2.0), 0.1 };
    juce::StringArray arguments { "--album", "--seed", "streaming", "-o", (folder / "out").getFullPathName() };
    std::vector<juce::AudioBuffer<float>> inputs;
    for (int t = 0; t < 3; ++t)
    {
        inputs.push_back (noise (2, 20.0, rate, (float) levels[t], (unsigned) (10 + t)));
        const auto name = "track" + juce::String (t + 1) + ".wav";
        writeFloatWav (folder / name.toRawUTF8(), inputs.back());
        arguments.add ((folder / name.toRawUTF8()).getFullPathName());
    }
    const auto run = runMaster (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("album of 3 tracks")) << run.output;

    std::vector<juce::AudioBuffer<float>> outputs;
    for (int t = 0; t < 3; ++t)
        outputs.push_back (readWav (folder.path.getChildFile ("out/track" + juce::String (t + 1) + ".plenth-streaming.wav")));
    for (int t = 1; t < 3; ++t)
    {
        const double before = referenceIntegrated (inputs[0], rate) - referenceIntegrated (inputs[(size_t) t], rate);
        const double after = referenceIntegrated (outputs[0], rate) - referenceIntegrated (outputs[(size_t) t], rate);
        EXPECT_NEAR (after, before, 0.5) << "track 1 against track " << t + 1;
    }
    const auto album = concatenate (concatenate (outputs[0], outputs[1]), outputs[2]);
    EXPECT_NEAR (referenceIntegrated (album, rate), seeds()[0].lufs, 1.0);
}

TEST (PlenthMaster, AnAlbumIsOneProgrammeWhateverItsTracksFormats)
{
    // A compilation: the middle track, loud enough for the compressor and limiter to take
    // some of it, comes as 44.1 kHz mono; the same album all at 48 kHz stereo gets one gain.
    Folder folder;
    const auto gainsOf = [&] (const char* name, double middleRate, bool middleMono)
    {
        juce::StringArray arguments { "--album", "--seed", "club", "--json", "-", "-o", (folder / name).getFullPathName() };
        const struct
        {
            double rate, lufs;
            bool mono;
        } tracks[] = { { rate, -20.0, false }, { middleRate, -10.0, middleMono }, { rate, -17.0, false } };
        for (size_t t = 0; t < std::size (tracks); ++t)
        {
            auto song = syntheticSong (tracks[t].rate, 20.0, tracks[t].lufs);
            // the middle track is the same music either way: one channel, or that channel twice
            if (t == 1)
                song.copyFrom (1, 0, song, 0, 0, song.getNumSamples());
            if (tracks[t].mono)
                song.setSize (1, song.getNumSamples(), true);
            const auto file = folder / (juce::String (name) + "-" + juce::String (t) + ".wav").toRawUTF8();
            writeFloatWav (file, song, tracks[t].rate);
            arguments.add (file.getFullPathName());
        }
        const auto json = juce::JSON::parse (finish (*startMaster (arguments, juce::ChildProcess::wantStdOut)).output);
        std::vector<double> gains;
        if (auto* files = json["files"].getArray())
            for (const auto& file : *files)
                gains.push_back ((double) file["learnedGainDb"]);
        return gains;
    };
    const auto oneFormat = gainsOf ("same", rate, false);
    const auto mixed = gainsOf ("mixed", 44100.0, true);
    ASSERT_EQ (oneFormat.size(), 3u);
    ASSERT_EQ (mixed.size(), 3u);
    // The loss the album's gain allows for is learned from the tracks as they were heard, and the
    // limiter and the saturation take a little more or less of the loud track at 44.1 kHz.
    for (size_t t : { 0u, 2u })
        EXPECT_NEAR (mixed[t], oneFormat[t], 0.1) << "track " << t + 1;
}

TEST (PlenthMaster, AFileStartingWithAClickStaysUnderTheCeiling)
{
    // A cut or an exported stem that starts on a full-scale click, with another later on.
    Folder folder;
    auto song = syntheticSong (rate, 6.0);
    for (int at : { 0, (int) (2.5 * rate) })
        for (int ch = 0; ch < 2; ++ch)
            song.setSample (ch, at, 1.0f);
    writeFloatWav (folder / "clicks.wav", song);

    for (const juce::String& water : { juce::String (juce::roundToInt (controls::water.high)), juce::String ("100") })
    {
        const auto report = folder / "report.json";
        const auto run = runMaster ({ "--force", "--seed", "club", "--water", water, "--json", report.getFullPathName(), "-o",
                                      folder.path.getFullPathName(), (folder / "clicks.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const double table = juce::JSON::parse (report)["files"][0]["after"]["truePeakDbtp"];
        const double ffmpeg = ffmpegTruePeakDb (folder / "clicks.plenth-club.wav");
        EXPECT_LE (table, -1.0) << "Water " << water << " %";
        EXPECT_LE (ffmpeg, -1.0) << "Water " << water << " %";
        std::cout << "[ MEASURED ] Club, Water " << water << " %: " << table << " dBTP by the table, " << ffmpeg << " by ffmpeg" << std::endl;
    }
}

TEST (PlenthMaster, JsonReportSaysWhatTheTablesSay)
{
    Folder folder;
    writeFloatWav (folder / "song.wav", syntheticSong (rate, 20.0));
    auto damaged = syntheticSong (rate, 10.0);
    damaged.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    writeFloatWav (folder / "damaged.wav", damaged);
    const auto report = folder / "report.json";
    const auto run = runMaster ({ "--seed", "club", "--json", report.getFullPathName(), (folder / "song.wav").getFullPathName(),
                                  (folder / "missing.wav").getFullPathName(), (folder / "damaged.wav").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1) << "one input is missing\n"
                                << run.output;

    const auto json = juce::JSON::parse (report);
    ASSERT_TRUE (json.isObject()) << report.loadFileAsString();
    EXPECT_EQ (json["version"].toString(), PLENTH_VERSION);
    EXPECT_EQ (json["options"]["seed"].toString(), "club");
    EXPECT_EQ ((double) json["options"]["targetLufs"], -9.0);
    const auto* files = json["files"].getArray();
    ASSERT_NE (files, nullptr);
    ASSERT_EQ (files->size(), 3);

    // the tables, in input order, give the same numbers to a tenth
    const auto tables = allTableNumbers (run.output);
    ASSERT_EQ (tables.size(), 2 * 9) << run.output;
    int table = 0;
    for (const auto& file : *files)
    {
        if (! (bool) file["mastered"])
        {
            EXPECT_TRUE (file["input"].toString().endsWith ("missing.wav"));
            EXPECT_EQ (file["error"].toString(), "no such file");
            continue;
        }
        const juce::var numbers[] = { file["before"]["integratedLufs"], file["after"]["integratedLufs"], file["before"]["maxShortTermLufs"],
                                      file["after"]["maxShortTermLufs"], file["before"]["truePeakDbtp"], file["after"]["truePeakDbtp"],
                                      file["before"]["samplePeakDbfs"], file["after"]["samplePeakDbfs"], file["learnedGainDb"] };
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR ((double) numbers[i], tables[table * 9 + i].getDoubleValue(), 0.05001) << file["input"].toString() << " number " << i;
        ++table;
    }
    EXPECT_EQ ((*files)[0]["warnings"].size(), 0);
    ASSERT_EQ ((*files)[2]["warnings"].size(), 1);
    EXPECT_TRUE ((*files)[2]["warnings"][0].toString().contains ("1 damaged sample")) << (*files)[2]["warnings"][0].toString();

    // "-" writes the document alone to standard output, the tables to standard error
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { PLENTH_MASTER, "--force", "--json", "-", (folder / "song.wav").getFullPathName() },
                                juce::ChildProcess::wantStdOut));
    const auto standardOutput = process.readAllProcessOutput();
    EXPECT_EQ (process.getExitCode(), 0u);
    EXPECT_EQ (juce::JSON::parse (standardOutput)["files"][0]["mastered"], juce::var (true)) << standardOutput;
}

TEST (PlenthMaster, SaysWhatEachStreamingServiceDoesToTheInputAndTheMaster)
{
    // the demo song at each seed, then measured alone: a line per service in each table, the
    // same gains in the JSON, each the service's rule applied to the version's own loudness
    // and true peak; mastered for the club, every service turns the master down to its target
    Folder folder;
    const auto song = folder / "demo-song.wav";
    writeFloatWav (song, syntheticSong (rate, 30.0));
    for (const auto* seed : { "streaming", "balanced", "club", "analyze" })
    {
        SCOPED_TRACE (seed);
        const bool analyze = juce::String (seed) == "analyze";
        const auto report = (folder / "report.json").getFullPathName();
        const auto run = runMaster (analyze ? juce::StringArray { "--analyze", "--force", "--json", report, song.getFullPathName() }
                                            : juce::StringArray { "--force", "--seed", seed, "--json", report, song.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto file = juce::JSON::parse (juce::File (report))["files"][0];
        const auto& before = analyze ? file["measurements"] : file["before"];
        const auto& after = file["after"];
        const auto table = withoutProgress (run.output);
        ASSERT_TRUE (table.contains (analyze ? "  as streamed\n" : "  as streamed        before    after\n")) << table;

        for (const auto& service : streamingServices())
        {
            SCOPED_TRACE (service.name);
            const auto gains = file["streaming"][service.name];
            EXPECT_EQ ((double) gains["targetLufs"], service.targetLufs);
            const double beforeDb = gains[analyze ? "gainDb" : "beforeDb"];
            EXPECT_NEAR (beforeDb, streamingGainDb (service, before["integratedLufs"], before["truePeakDbtp"]), 1e-9);

            auto line = juce::StringArray::fromTokens (table.fromFirstOccurrenceOf (juce::String ("\n  ") + service.name + " ", false, false)
                                                           .upToFirstOccurrenceOf ("\n", false, false),
                                                       false);
            line.removeEmptyStrings();
            ASSERT_EQ (line.size(), analyze ? 2 : 3) << table;
            EXPECT_EQ (line[line.size() - 1], "dB");
            EXPECT_NEAR (line[0].getDoubleValue(), beforeDb, 0.05001);
            if (analyze)
                continue;
            const double afterDb = gains["afterDb"];
            EXPECT_NEAR (afterDb, streamingGainDb (service, after["integratedLufs"], after["truePeakDbtp"]), 1e-9);
            EXPECT_NEAR (line[1].getDoubleValue(), afterDb, 0.05001);
            if (juce::String (seed) == "club")
            {
                EXPECT_NEAR ((double) after["integratedLufs"] + afterDb, service.targetLufs, 1e-9) << "turned down to the target";
            }
        }
    }
}

TEST (PlenthMaster, JobsAtOnceWriteWhatOneAtATimeWrites)
{
    Folder folder;
    juce::StringArray inputs;
    for (int t = 0; t < 4; ++t)
    {
        const auto name = "song" + juce::String (t) + ".wav";
        writeFloatWav (folder / name.toRawUTF8(), syntheticSong (rate, 8.0 + t, -18.0 - 2.0 * t));
        inputs.add ((folder / name.toRawUTF8()).getFullPathName());
    }
    for (const bool album : { false, true })
    {
        std::map<juce::String, juce::MemoryBlock> written[2];
        juce::String tables[2];
        for (const int jobs : { 1, 3 })
        {
            const auto out = folder / ("out" + juce::String (jobs) + (album ? "-album" : "")).toRawUTF8();
            juce::StringArray arguments { "-j", juce::String (jobs), "--format", "24", "-o", out.getFullPathName() };
            if (album)
                arguments.add ("--album");
            arguments.addArray (inputs);
            const auto run = runMaster (arguments);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            tables[jobs == 3] = withoutProgress (run.output);
            for (const auto& f : out.findChildFiles (juce::File::findFiles, false))
                f.loadFileAsData (written[jobs == 3][f.getFileName()]);
        }
        EXPECT_EQ (written[0].size(), 4u);
        EXPECT_EQ (written[0], written[1]) << (album ? "album" : "each alone") << ": the same bytes";
        EXPECT_EQ (tables[0].replace ("out1", "out3"), tables[1]) << "the same tables in input order";
    }

    // two inputs of one name in different folders would write one output: the run is refused
    (folder / "other").createDirectory();
    ASSERT_TRUE (juce::File (inputs[1]).copyFileTo (folder / "other/song0.wav"));
    const auto out = folder / "same";
    const auto run = runMaster ({ "-j", "2", "--format", "24", "-o", out.getFullPathName(), inputs[0], (folder / "other/song0.wav").getFullPathName() });
    EXPECT_EQ (run.exitCode, 2) << run.output;
    const auto master = out.getChildFile ("song0.plenth-streaming.wav").getFullPathName();
    EXPECT_TRUE (run.output.contains ("the master of " + (folder / "other/song0.wav").getFullPathName() + " " + master + " would replace the master of "
                                      + inputs[0] + " " + master))
        << run.output;
    EXPECT_FALSE (out.exists()) << "nothing written";
}

TEST (AudioFiles, AFilePastWavsFourGigabytesIsWrittenAsRf64)
{
    // A WAV file's sizes are 32 bits. The writer is told the length before the first sample;
    // told of two hours of 96 kHz stereo in float (5.5 GB), it writes RF64.
    Folder folder;
    const auto samples = noise (2, 0.5, rate, 0.5f, 5);
    const struct
    {
        std::int64_t frames;
        const char* container;
    } cases[] = { { samples.getNumSamples(), "RIFF" }, { (std::int64_t) (2 * 3600 * 96000.0), "RF64" } };
    for (const auto& c : cases)
    {
        const auto file = folder / c.container;
        std::string error;
        ASSERT_TRUE (writeWith (
            file, [&] (master::NewFile& into)
            {
                                    auto writer = master::AudioWriter::create (into, c.container, rate, 2, c.frames, master::floatWav, nullptr, error);
                                    return writer != nullptr && writer->write (samples, 0, samples.getNumSamples(), error) && writer->close (error); },
            error))
            << error;

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), c.container);
        const auto back = readWav (file);
        ASSERT_EQ (back.getNumSamples(), samples.getNumSamples()) << c.container;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (back.getReadPointer (ch), samples.getReadPointer (ch), sizeof (float) * (size_t) samples.getNumSamples()))
                << c.container;
    }
}

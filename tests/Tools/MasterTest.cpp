// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/DelayLine.h"
#include "master/AudioFiles.h"
#include "master/Plot.h"
#include "support/Ebur128Reference.h"
#include "support/HostedPlugin.h"
#include "support/Pictures.h"
#include "support/Signals.h"
#include "support/SyntheticSong.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;

struct Run
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

Run runMaster (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command { PLENTH_MASTER };
    command.addArray (arguments);
    Run run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& samples)
{
    std::string error;
    ASSERT_TRUE (master::writeWav (file.getFullPathName().toStdString(), { samples, rate }, master::SampleFormat::float32, error)) << error;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    std::string error;
    auto audio = master::readAudio (file.getFullPathName().toStdString(), error);
    EXPECT_TRUE (audio.has_value()) << error;
    return audio ? audio->samples : juce::AudioBuffer<float>();
}

/** A fresh folder for each test, removed afterwards. */
struct Folder
{
    Folder() { path.createDirectory(); }
    ~Folder() { path.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return path.getChildFile (name); }
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& f : path.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }
    juce::StringArray allNames() const
    {
        juce::StringArray result;
        for (const auto& f : path.findChildFiles (juce::File::findFiles, false))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }
    juce::File path = juce::File::createTempFile ("plenth-master");
};

/** The hosted VST3 after one listening pass: the second pass from the start, after the reset
    a host does when playback starts over, in time with the input. */
juce::AudioBuffer<float> hostedMaster (const juce::AudioBuffer<float>& song, int seed)
{
    auto plugin = loadBuiltPlugin (rate);
    EXPECT_NE (plugin, nullptr);
    if (plugin == nullptr)
        return {};
    const auto& parameters = plugin->getParameters();
    parameters[0]->setValueNotifyingHost (100.0f / 130.0f); // Water 100 %
    parameters[1]->setValueNotifyingHost ((float) seed / 2.0f);
    plugin->prepareToPlay (rate, 512);
    // the plug-in announces its latency once active; the host hears of it on its message thread
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const int latency = plugin->getLatencySamples();
    EXPECT_EQ (latency, latencySamples (rate));

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> pass;
    pass.makeCopyOf (song);
    forEachBlock (pass, 512, [&] (auto& block)
                  { plugin->processBlock (block, midi); });

    plugin->reset();
    pass.setSize (2, song.getNumSamples() + latency);
    pass.clear();
    for (int ch = 0; ch < 2; ++ch)
        pass.copyFrom (ch, 0, song, ch, 0, song.getNumSamples());
    forEachBlock (pass, 512, [&] (auto& block)
                  { plugin->processBlock (block, midi); });
    plugin->releaseResources();

    juce::AudioBuffer<float> aligned (2, song.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        aligned.copyFrom (ch, 0, pass, ch, latency, song.getNumSamples());
    return aligned;
}
} // namespace

TEST (PlenthMaster, RefusesBadInputWithOneLineAndLeavesNothingBehind)
{
    Folder folder;
    writeFloatWav (folder / "song.wav", noise (2, 2.0, rate, 0.3, 1));
    writeFloatWav (folder / "short.wav", noise (2, 0.3, rate, 0.3, 2));
    writeFloatWav (folder / "three.wav", noise (3, 1.0, rate, 0.3, 3));
    (folder / "notes.wav").replaceWithText ("not audio at all");
    (folder / "taken.wav").replaceWithText ("keep");
    writeFloatWav (folder / "taken-src.wav", noise (2, 1.0, rate, 0.3, 4));
    (folder / "taken-src.plenth-streaming.wav").replaceWithText ("keep me");

    const auto path = [&] (const char* name)
    { return (folder / name).getFullPathName(); };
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
        { { "--water", "131", path ("song.wav") }, "", "--water must be a percentage from 0 to 130, not '131'", 2 },
        { { "--water", "lots", path ("song.wav") }, "", "--water must be a percentage from 0 to 130, not 'lots'", 2 },
        { { "--sun", "-100.5", path ("song.wav") }, "", "--sun must be a percentage from -100 to 100, not '-100.5'", 2 },
        { { "--seed", "loud", path ("song.wav") }, "", "--seed must be streaming, balanced or club, not 'loud'", 2 },
        { { "--format", "16", path ("song.wav") }, "", "--format must be 24 or float, not '16'", 2 },
        { { "--target", "-4", path ("song.wav") }, "", "--target must be a loudness from -30 to -5 LUFS, not '-4'", 2 },
        { { "--target", "loud", path ("song.wav") }, "", "--target must be a loudness from -30 to -5 LUFS, not 'loud'", 2 },
        { { path ("song.wav"), "--target" }, "", "option --target needs a value", 2 },
        { { path ("song.wav"), "--plot" }, "", "option --plot needs a value", 2 },
        { {}, "", "no input files", 2 },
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
        int differing = 0, first = -1;
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < song.getNumSamples(); ++i)
                if (const float d = std::abs (mastered.getSample (ch, i) - hosted.getSample (ch, i)); d > 0.0f)
                {
                    ++differing;
                    largest = std::max (largest, d);
                    first = first < 0 ? i : std::min (first, i);
                }
        EXPECT_EQ (differing, 0) << seedName << ": bit for bit what the plug-in plays; first differing sample " << first
                                 << " (" << mastered.getSample (0, std::max (first, 0)) << " against " << hosted.getSample (0, std::max (first, 0))
                                 << "), largest difference " << largest;
    }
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
    EXPECT_EQ (refused.output.trim(), "plenth-master: " + (folder / "huge.wav").getFullPathName()
                                          + ": has 10 damaged samples (not a number, infinite or beyond +24 dBFS); refused (--strict)");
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

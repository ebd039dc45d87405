// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-master's numbers against independent meters, and the ceiling and rate it is asked for.
#include "support/Ebur128Reference.h"
#include "support/MasterRuns.h"
#include "support/Signals.h"
#include "support/SyntheticSong.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace plenth;
using namespace plenth::test;

namespace
{
// The test signals are generated at this rate and the reference loudness range is taken at it; the
// converted master further down is metered at 44100 instead.
constexpr double rate = 48000.0;

juce::String path (const juce::File& file) { return file.getFullPathName(); }

/** A 1 kHz stereo tone in steps of 20 s at these loudnesses (LUFS), as EBU Tech 3342's cases are. */
juce::AudioBuffer<float> loudnessSteps (std::initializer_list<double> lufs)
{
    // Starts with no samples, so the first step joined on becomes the start of the signal.
    juce::AudioBuffer<float> steps (2, 0);
    // Each level becomes a linear amplitude: -20 gives 10^(-20/20) = 0.1. A 1 kHz sine with that
    // peak in both channels reads close to the same number in LUFS, since the second channel adds
    // the 3 dB that a sine's RMS lies below its peak.
    for (double level : lufs)
        steps = concatenate (steps, sine (2, 20.0, rate, 1000.0, std::pow (10.0, level / 20.0)));
    return steps;
}

double referenceLoudnessRange (const juce::AudioBuffer<float>& audio)
{
    // The meter is built for the shared rate, so the audio passed in has to be at 48 kHz. The
    // whole buffer goes in before the range is asked for, because the range is a statistic over
    // the full programme.
    Ebur128Reference meter (audio.getNumChannels(), rate);
    meter.add (audio, 0, audio.getNumSamples());
    return meter.loudnessRange();
}

/** The one file's measurements in plenth-master's JSON. */
juce::var measurementsOf (const juce::String& json, const char* where)
{
    // Looks at the first entry of "files" alone, which suits runs that are given a single song.
    const auto document = juce::JSON::parse (json);
    const auto file = document["files"][0];
    return juce::String (where) == "measurements" ? file["measurements"] : file[where];
}
} // namespace

TEST (PlenthMaster, AnalyzeMeasuresTheLoudnessRangeAsLibebur128Does)
{
    Folder folder;
    const struct
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        // For the tones this is the distance between the loudest and the quietest step that passes
        // the relative gate, 20 LU below the mean. In case4 the mean power of the five steps is
        // about -26.7 LUFS, so the gate lies near -46.7: the -50 steps drop out and -35 to -20
        // leaves 15. The song's -1 switches this check off.
        double tech3342; // the range the document expects (1 LU either way), or none
    } cases[] = {
        { "case1.wav", loudnessSteps ({ -20.0, -30.0 }), 10.0 },
        { "case2.wav", loudnessSteps ({ -20.0, -15.0 }), 5.0 },
        { "case3.wav", loudnessSteps ({ -40.0, -20.0 }), 20.0 },
        { "case4.wav", loudnessSteps ({ -50.0, -35.0, -20.0, -35.0, -50.0 }), 15.0 },
        { "song.wav", syntheticSong (rate, 60.0), -1.0 },
    };
    for (const auto& c : cases)
    {
        writeFloatWav (folder / c.name, c.audio);
        const auto run = runMaster ({ "--analyze", "--json", "-", path (folder / c.name) });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The report comes on the same stream as the run's other output, so only the stretch from
        // the first opening brace to the last closing one, both included, goes to the parser.
        const auto json = run.output.fromFirstOccurrenceOf ("{", true, false).upToLastOccurrenceOf ("}", true, false);
        const auto measured = measurementsOf (json, "measurements");
        const double range = measured["loudnessRangeLu"];
        EXPECT_NEAR (range, referenceLoudnessRange (c.audio), 0.1) << c.name;
        if (c.tech3342 > 0.0)
        {
            EXPECT_NEAR (range, c.tech3342, 1.0) << c.name;
        }
        EXPECT_NEAR ((double) measured["integratedLufs"], referenceIntegrated (c.audio, rate), 0.1) << c.name;
        EXPECT_EQ (measured["channelTruePeaksDbtp"].size(), 2) << c.name;
    }
    // and the table says the same, writing nothing
    const auto table = runMaster ({ "--analyze", path (folder / "case1.wav") });
    EXPECT_TRUE (table.output.contains ("loudness range")) << table.output;
    EXPECT_TRUE (table.output.contains ("max momentary")) << table.output;
    // Five inputs were written, so five names after six runs show that analysing left no file
    // behind.
    EXPECT_EQ (folder.names().size(), (int) std::size (cases));
}

TEST (PlenthMaster, HoldsTheCeilingAskedForByTheIndependentMeter)
{
    // Loud, Club at full Water: the limiter works hard
    Folder folder;
    writeFloatWav (folder / "song.wav", syntheticSong (rate, 20.0, -12.0));
    const struct
    {
        const char* ceiling;
        const char* format;
        double highest; // dBTP, by ffmpeg's meter
    } cases[] = {
        { "-2", "float", -2.0 },
        { "-6", "24", -6.0 },
        { "-0.1", "float", -0.1 },
        { "-2", "mp3", 0.0 }, // the encoder adds peaks: reported as they are
    };
    for (const auto& c : cases)
    {
        // Two of the WAV cases would otherwise meet the previous case's song.plenth-club.wav.
        // Clearing the folder and the report first means each measurement is of this run's file,
        // and no run is refused because its output exists.
        const auto out = folder / "out";
        out.deleteRecursively();
        (folder / "report.json").deleteFile();
        const auto run = runMaster ({ "--seed", "club", "--water", "130", "--ceiling", c.ceiling, "--format", c.format, "--json", path (folder / "report.json"),
                                      "-o", path (out), path (folder / "song.wav") });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // "float" and "24" both end up in a .wav; the sample format does not show in the name.
        const auto master = out.getChildFile (juce::String ("song.plenth-club.") + (juce::String (c.format) == "mp3" ? "mp3" : "wav"));
        const double measured = ffmpegTruePeakDb (master);
        EXPECT_LT (measured, c.highest) << c.ceiling << " " << c.format;
        // the report's true peak is the file's, decoded again for a lossy one
        const auto after = measurementsOf ((folder / "report.json").loadFileAsString(), "after");
        EXPECT_NEAR ((double) after["truePeakDbtp"], measured, 0.2) << c.ceiling << " " << c.format;
        // An MP3's peak is moved by the encoder, so a lower bound is put on the WAV masters alone.
        // With "-6" the measured peak has to lie between -7 and -6 dBTP, which a master that is
        // merely too quiet would miss.
        if (juce::String (c.format) != "mp3")
        {
            EXPECT_GT (measured, juce::String (c.ceiling).getDoubleValue() - 1.0) << "the ceiling reached, not far under it";
        }
    }
}

TEST (PlenthMaster, ConvertsTheRateBeforeMasteringAndHoldsTheCeilingThere)
{
    Folder folder;
    const auto song = syntheticSong (rate, 10.0, -12.0);
    writeFloatWav (folder / "song.wav", song);
    // Neither a ceiling nor a target is passed, so the -1 dBTP and -9 LUFS expected below have to
    // come from the defaults together with the club seed.
    const auto run = runMaster ({ "--rate", "44100", "--seed", "club", "-o", path (folder / "out"), path (folder / "song.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto master = folder / "out/song.plenth-club.wav";
    SF_INFO info {};
    // Opened just to fill in the header fields. If the file cannot be opened, the zeroed info
    // fails the rate check below.
    if (SNDFILE* f = sf_open (path (master).toRawUTF8(), SFM_READ, &info))
        sf_close (f);
    EXPECT_EQ (info.samplerate, 44100);
    // The length scales with the rate: 480000 frames at 48000 become 441000 at 44100, with one
    // frame allowed for rounding.
    EXPECT_NEAR ((double) info.frames, song.getNumSamples() * 44100.0 / rate, 1.0);
    EXPECT_LT (ffmpegTruePeakDb (master), -1.0);
    const auto mastered = readWav (master);
    // The meter gets the new rate, as its weighting filters and block lengths depend on it.
    EXPECT_NEAR (referenceIntegrated (mastered, 44100.0), -9.0, 0.5);
}

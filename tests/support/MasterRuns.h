// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-master run as a user runs it: its process, the files it reads and writes.
#pragma once

#include "Folder.h"
#include "master/AudioFiles.h"
#include "master/AudioWriter.h"
#include "master/NewFile.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>

namespace plenth::test
{

struct Run
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

/** Starts plenth-master without waiting for it; what it prints is read from the process. */
inline std::unique_ptr<juce::ChildProcess> startMaster (const juce::StringArray& arguments,
                                                        int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    auto process = std::make_unique<juce::ChildProcess>();
    juce::StringArray command { PLENTH_MASTER };
    command.addArray (arguments);
    EXPECT_TRUE (process->start (command, streams));
    return process;
}

/** Reads what the process prints until it ends. */
inline Run finish (juce::ChildProcess& process)
{
    Run run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

inline Run runMaster (const juce::StringArray& arguments)
{
    return finish (*startMaster (arguments));
}

/** Writes a file through plenth-master's own writer, made as a run makes its outputs. */
inline bool writeWith (const juce::File& file, const std::function<bool (master::NewFile&)>& write, std::string& error)
{
    master::RunFiles none;
    return master::writeNewFile (file.getFullPathName().toStdString(), true, none, "the file", write, error);
}

inline void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate = 48000.0)
{
    std::string error;
    ASSERT_TRUE (master::writeAudio (file.getFullPathName().toStdString(), { samples, sampleRate }, master::floatWav, error)) << error;
}

inline juce::AudioBuffer<float> readWav (const juce::File& file)
{
    std::string error;
    auto audio = master::readAudio (file.getFullPathName().toStdString(), error);
    EXPECT_TRUE (audio.has_value()) << error;
    return audio ? audio->samples : juce::AudioBuffer<float>();
}

/** Whether two files hold the same samples, bit for bit (their bytes may differ: libsndfile
    stamps a WAV's peak chunk with the second it was written). */
inline bool sameSamples (const juce::File& a, const juce::File& b)
{
    const auto x = readWav (a), y = readWav (b);
    if (x.getNumChannels() != y.getNumChannels() || x.getNumSamples() != y.getNumSamples())
        return false;
    for (int c = 0; c < x.getNumChannels(); ++c)
        if (std::memcmp (x.getReadPointer (c), y.getReadPointer (c), sizeof (float) * (size_t) x.getNumSamples()) != 0)
            return false;
    return true;
}

/** ffmpeg's ebur128 filter's true peak of a file, dBTP: an independent meter. */
inline double ffmpegTruePeakDb (const juce::File& file)
{
    juce::ChildProcess process;
    const juce::StringArray command { "ffmpeg", "-hide_banner", "-nostats", "-i", file.getFullPathName(), "-af", "ebur128=peak=true", "-f", "null", "-" };
    if (! process.start (command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
        return 100.0;
    const auto lines = juce::StringArray::fromLines (process.readAllProcessOutput());
    // the summary's last "Peak:" line is the true peak of the whole file
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].trim().startsWith ("Peak:"))
            return lines[i].fromFirstOccurrenceOf ("Peak:", false, false).getDoubleValue();
    return 100.0;
}
/** What plenth-master printed, without the progress lines, whose order varies with the jobs. */
inline juce::String withoutProgress (const juce::String& output)
{
    juce::StringArray kept;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (! line.endsWith (": learning") && ! line.endsWith (": mastering") && ! line.endsWith (": measuring"))
            kept.add (line);
    return kept.joinIntoString ("\n");
}
} // namespace plenth::test

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-master: the plug-in's engine on files. Each input is played once to learn, then
// mastered from the start, as the plug-in would after one listening pass.
#include "AudioFiles.h"
#include "Mastering.h"
#include "Options.h"
#include "Plot.h"

#include "Engine/DamagedSamples.h"
#include "Engine/Params.h"
#include "Engine/TruePeakLimiter.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

using namespace plenth;
using namespace plenth::master;
namespace fs = std::filesystem;

namespace
{
constexpr double shortestSeconds = 0.4; // one gating block: anything shorter has no loudness

std::string outputPathFor (const std::string& input, const Options& options)
{
    const fs::path in (input);
    const fs::path folder = options.outputFolder.empty() ? in.parent_path() : fs::path (options.outputFolder);
    return (folder / (in.stem().string() + ".plenth-" + seedOptionName (options.settings.seed) + ".wav")).string();
}

std::string plotPathFor (const std::string& input, const Options& options)
{
    if (options.inputs.size() == 1)
        return options.plotPath;
    const fs::path plot (options.plotPath);
    return (plot.parent_path() / (plot.stem().string() + "-" + fs::path (input).stem().string() + plot.extension().string())).string();
}

/** A progress bar on a terminal, a line per stage otherwise. */
class ProgressReport
{
public:
    explicit ProgressReport (std::string fileName)
        : name (std::move (fileName))
        , isTerminal (isatty (STDERR_FILENO) != 0)
    {
    }

    void operator() (const char* stage, double fraction)
    {
        if (! isTerminal)
        {
            if (stage != lastStage)
                std::cerr << name << ": " << stage << "\n";
            lastStage = stage;
            return;
        }
        constexpr int width = 30;
        const int filled = (int) (fraction * width);
        std::fprintf (stderr, "\r%s  %-9s [%s%s] %3d %%", name.c_str(), stage, std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), '-').c_str(), (int) (fraction * 100.0));
        std::fflush (stderr);
    }

    void finish() const
    {
        if (isTerminal)
            std::fprintf (stderr, "\r\033[K");
    }

private:
    std::string name;
    bool isTerminal;
    std::string lastStage;
};

/** Silences the damaged samples of every channel; returns how many there were. */
std::int64_t silenceDamagedSamples (juce::AudioBuffer<float>& samples)
{
    std::int64_t damaged = 0;
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        damaged += plenth::silenceDamagedSamples (samples.getWritePointer (ch), samples.getNumSamples());
    return damaged;
}

std::string formatted (double value, bool signedValue = false)
{
    if (value <= lowestValidLoudness)
        return "n/a";
    char text[32];
    std::snprintf (text, sizeof text, signedValue ? "%+.1f" : "%.1f", value);
    return text;
}

void printTable (const std::string& input, const std::string& output, const Options& options, const Measurement& before,
                 const Measurement& after, double gainDb)
{
    const auto& seed = seeds()[(size_t) options.settings.seed];
    std::printf ("\n%s -> %s\n  %s (target %g LUFS), Water %.0f %%, Sun %+.0f\n", input.c_str(), output.c_str(), seed.name, options.settings.targetLufs(),
                 options.settings.water * 100.0, options.settings.sun * 100.0);
    std::printf ("  %-16s %8s %8s\n", "", "before", "after");
    const auto row = [] (const char* label, double a, double b, const char* unit)
    { std::printf ("  %-16s %8s %8s  %s\n", label, formatted (a).c_str(), formatted (b).c_str(), unit); };
    row ("integrated", before.integrated, after.integrated, "LUFS");
    row ("max short-term", before.maxShortTerm, after.maxShortTerm, "LUFS");
    row ("true peak", before.truePeak, after.truePeak, "dBTP");
    row ("sample peak", before.samplePeak, after.samplePeak, "dBFS");
    std::printf ("  %-16s %8s %8s  %s\n", "learned gain", "", formatted (gainDb, true).c_str(), "dB");
}

/** Masters one file; returns the reason it could not, or an empty string. */
std::string masterFile (const std::string& input, const Options& options)
{
    const std::string output = outputPathFor (input, options);
    const std::string plot = options.plotPath.empty() ? std::string() : plotPathFor (input, options);
    std::error_code ec;
    if (fs::exists (output, ec) && fs::equivalent (input, output, ec))
        return "the output " + output + " would overwrite the input";
    if (! options.force)
        for (const auto& path : { output, plot })
            if (! path.empty() && fs::exists (path, ec))
                return path + " exists; use --force to replace it";

    std::string error;
    auto audio = readAudio (input, error);
    if (! audio)
        return error;
    if (const auto damaged = silenceDamagedSamples (audio->samples); damaged > 0)
    {
        const std::string what = std::to_string (damaged) + (damaged == 1 ? " damaged sample" : " damaged samples")
                                 + " (not a number, infinite or beyond +24 dBFS)";
        if (options.strict)
            return "has " + what + "; refused (--strict)";
        std::cerr << "plenth-master: " << input << ": warning: " << what << " taken as silence\n";
    }
    const double seconds = audio->samples.getNumSamples() / audio->sampleRate;
    if (seconds < shortestSeconds)
    {
        char text[128];
        std::snprintf (text, sizeof text, "is %.2f s long; its loudness cannot be measured in less than %.1f s", seconds, shortestSeconds);
        return text;
    }

    ProgressReport progress (fs::path (input).filename().string());
    const auto result = masterTrack (*audio, options.settings, [&] (const char* stage, double fraction)
                                     { progress (stage, fraction); });
    progress.finish();

    if (! writeWav (output, result.mastered, options.format, error))
        return error;
    const auto before = measure (audio->samples, audio->sampleRate);
    const auto after = measure (result.mastered.samples, audio->sampleRate);
    if (! plot.empty())
    {
        const auto& seed = seeds()[(size_t) options.settings.seed];
        const auto picture = plot::draw (fs::path (input).filename().string() + "  ·  " + seed.name, before, after, options.settings.targetLufs(),
                                         20.0 * std::log10 ((double) TruePeakLimiter::ceiling));
        if (! plot::writePng (plot, picture, error))
            return error;
    }
    printTable (input, output, options, before, after, result.learnedGainDb);
    return {};
}
} // namespace

int main (int argc, char** argv)
{
    std::string error;
    const auto options = parseOptions (std::vector<std::string> (argv + 1, argv + argc), error);
    if (! options)
    {
        std::cerr << "plenth-master: " << error << " (see plenth-master --help)\n";
        return 2;
    }
    if (options->help)
    {
        std::cout << usage;
        return 0;
    }
    if (options->version)
    {
        std::cout << "plenth-master " PLENTH_VERSION "\n";
        return 0;
    }
    if (! options->outputFolder.empty())
    {
        std::error_code ec;
        fs::create_directories (options->outputFolder, ec);
        if (ec)
        {
            std::cerr << "plenth-master: " << options->outputFolder << ": cannot create the folder: " << ec.message() << "\n";
            return 1;
        }
    }

    int failures = 0;
    for (const auto& input : options->inputs)
        if (const auto reason = masterFile (input, *options); ! reason.empty())
        {
            std::cerr << "plenth-master: " << input << ": " << reason << "\n";
            ++failures;
        }
    return failures == 0 ? 0 : 1;
}

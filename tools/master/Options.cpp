// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "Engine/Params.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace plenth::master
{
namespace
{
    constexpr double maxJobs = 256.0;

    /** A number within [low, high], or nothing. */
    std::optional<double> parseNumber (const std::string& text, double low, double high)
    {
        if (text.empty())
            return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod (text.c_str(), &end);
        if (end != text.c_str() + text.size() || ! std::isfinite (value) || value < low || value > high)
            return std::nullopt;
        return value;
    }
} // namespace

const char* const usage =
    "usage: plenth-master [options] IN...\n"
    "Masters each audio file (WAV, AIFF, FLAC, Ogg, MP3; mono or stereo) the way the KOV Plenth\n"
    "plug-in does after listening to it once, into NAME.plenth-SEED.wav beside it.\n"
    "\n"
    "  --seed streaming|balanced|club   loudness target: -14, -11 or -9 LUFS (default streaming)\n"
    "  --water PERCENT                  0 leaves the track as it is, 100 masters it to the seed,\n"
    "                                   up to 130 pushes it louder (default 100)\n"
    "  --target LUFS                    aim for this loudness (-30 to -5) instead of the seed's;\n"
    "                                   the seed still chooses how the master sounds\n"
    "  --sun PERCENT                    tone, -100 darker to 100 brighter (default 0)\n"
    "  --album                          listen to all inputs in order as one album, then master\n"
    "                                   each with the same gain, so they keep their balance\n"
    "  -j, --jobs N                     master N files at once (default: one per core)\n"
    "  --json FILE                      also write every file's numbers as JSON to FILE\n"
    "                                   (- for standard output; the tables then go to\n"
    "                                   standard error)\n"
    "  --format 24|float                24-bit or 32-bit float WAV (default float)\n"
    "  -o DIR                           write into DIR instead of beside each input\n"
    "  --force                          replace output files that exist\n"
    "  --strict                         refuse a file with damaged samples (not a number,\n"
    "                                   infinite or beyond +24 dBFS) rather than silence them\n"
    "  --plot FILE.png                  draw short-term loudness before and after (with several\n"
    "                                   inputs, FILE-NAME.png for each)\n"
    "  --help                           show this and exit\n"
    "  --version                        print the version and exit\n";

int jobsToRun (const Options& options)
{
    return options.jobs > 0 ? options.jobs : (int) std::max (1u, std::thread::hardware_concurrency());
}

std::string seedOptionName (int seed)
{
    return juce::String (seeds()[(size_t) seed].name).toLowerCase().toStdString();
}

std::optional<Options> parseOptions (const std::vector<std::string>& arguments, std::string& error)
{
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        const auto value = [&]() -> std::optional<std::string>
        {
            if (i + 1 < arguments.size())
                return arguments[++i];
            error = "option " + argument + " needs a value";
            return std::nullopt;
        };

        if (argument == "--help" || argument == "-h" || argument == "--version")
        {
            (argument == "--version" ? options.version : options.help) = true;
        }
        else if (argument == "--force" || argument == "--strict")
        {
            (argument == "--force" ? options.force : options.strict) = true;
        }
        else if (argument == "--seed")
        {
            const auto name = value();
            if (! name)
                return std::nullopt;
            int found = -1;
            for (int s = 0; s < (int) seeds().size(); ++s)
                if (*name == seedOptionName (s))
                    found = s;
            if (found < 0)
            {
                error = "--seed must be streaming, balanced or club, not '" + *name + "'";
                return std::nullopt;
            }
            options.settings.seed = found;
        }
        else if (argument == "--water" || argument == "--sun")
        {
            const bool isWater = argument == "--water";
            const auto text = value();
            if (! text)
                return std::nullopt;
            const auto percent = isWater ? parseNumber (*text, 0.0, 130.0) : parseNumber (*text, -100.0, 100.0);
            if (! percent)
            {
                error = argument + (isWater ? " must be a percentage from 0 to 130" : " must be a percentage from -100 to 100")
                        + ", not '" + *text + "'";
                return std::nullopt;
            }
            (isWater ? options.settings.water : options.settings.sun) = (float) (*percent / 100.0);
        }
        else if (argument == "--target")
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            const auto lufs = parseNumber (*text, -30.0, -5.0);
            if (! lufs)
            {
                error = "--target must be a loudness from -30 to -5 LUFS, not '" + *text + "'";
                return std::nullopt;
            }
            options.settings.target = *lufs;
        }
        else if (argument == "--album")
        {
            options.album = true;
        }
        else if (argument == "-j" || argument == "--jobs")
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            const auto jobs = parseNumber (*text, 1.0, maxJobs);
            if (! jobs || *jobs != std::floor (*jobs))
            {
                error = argument + " must be a whole number from 1 to " + std::to_string ((int) maxJobs) + ", not '" + *text + "'";
                return std::nullopt;
            }
            options.jobs = (int) *jobs;
        }
        else if (argument == "--json")
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            if (text->empty())
            {
                error = "--json needs a file name, or - for standard output";
                return std::nullopt;
            }
            options.jsonPath = *text;
        }
        else if (argument == "--format")
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            if (*text != "24" && *text != "float")
            {
                error = "--format must be 24 or float, not '" + *text + "'";
                return std::nullopt;
            }
            options.format = *text == "24" ? SampleFormat::pcm24 : SampleFormat::float32;
        }
        else if (argument == "-o" || argument == "--plot")
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            (argument == "-o" ? options.outputFolder : options.plotPath) = *text;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            error = "unknown option " + argument;
            return std::nullopt;
        }
        else
        {
            options.inputs.push_back (argument);
        }
    }

    if (options.inputs.empty() && ! options.help && ! options.version)
    {
        error = "no input files";
        return std::nullopt;
    }
    return options;
}

} // namespace plenth::master

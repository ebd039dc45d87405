// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "Engine/Controls.h"
#include "Engine/Params.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <thread>

namespace plenth::master
{
namespace
{
    constexpr double maxJobs = 256.0;

    /** The loudness --target may aim for, in LUFS. */
    constexpr struct
    {
        double low, high;
    } targetRange { -30.0, -5.0 };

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

    /** As few digits as the number needs: 100, -14, 0.5. */
    std::string number (double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    std::string lowerCase (const char* words)
    {
        return juce::String (words).toLowerCase().toStdString();
    }

    /** Each seed's option name or loudness, joined as a sentence joins them ("a, b or c") or
        with one separator throughout. */
    std::string eachSeed (std::string (*part) (int), const std::string& separator, const std::string& lastSeparator)
    {
        std::string text;
        for (int s = 0; s < numSeeds; ++s)
            text += (s == 0 ? "" : s == numSeeds - 1 ? lastSeparator
                                                     : separator)
                    + part (s);
        return text;
    }

    std::string seedLoudness (int seed) { return number (seedAt (seed).lufs); }

    /** An option and its explanation, in the usage text's two columns. */
    std::string row (const std::string& option, std::initializer_list<std::string> lines)
    {
        constexpr size_t column = 35;
        std::string text, left = "  " + option;
        for (const auto& line : lines)
        {
            text += left + std::string (column - left.size(), ' ') + line + "\n";
            left.clear();
        }
        return text;
    }

    std::string percentRange (const Control& control)
    {
        return "a percentage from " + number (control.low) + " to " + number (control.high);
    }
} // namespace

std::string usage()
{
    using controls::water, controls::sun;
    const Settings defaults;
    return "Usage: plenth-master [options] IN...\n"
           "Masters each audio file (WAV, AIFF, FLAC, Ogg, MP3; mono or stereo) the way the KOV Plenth\n"
           "plug-in does after listening to it once, into NAME.plenth-SEED.wav beside it.\n"
           "\n"
           "Options:\n"
           + row ("--seed " + eachSeed (seedOptionName, "|", "|"), { "loudness target: " + eachSeed (seedLoudness, ", ", " or ") + " LUFS (default " + seedOptionName (defaults.seed) + ")" })
           + row ("--water PERCENT", { number (water.low) + " " + water.lowEnd + ", " + number (controls::waterAtTheSeed) + " masters it to the seed,",
                                       "up to " + number (water.high) + " " + water.highEnd + " (default " + number (defaults.water * 100.0) + ")" })
           + row ("--target LUFS", { "aim for this loudness (" + number (targetRange.low) + " to " + number (targetRange.high) + ") instead of the seed's;",
                                     "the seed still chooses how the master sounds" })
           + row ("--sun PERCENT", { "tone, " + number (sun.low) + " " + lowerCase (sun.lowEnd) + " to " + number (sun.high) + " "
                                     + lowerCase (sun.highEnd) + " (default " + number (defaults.sun * 100.0) + ")" })
           + row ("--album", { "listen to all inputs in order as one album, then master",
                               "each with the same gain, so they keep their balance" })
           + row ("-j, --jobs N", { "master N files at once (default: one per core)" })
           + row ("--json FILE", { "also write every file's numbers as JSON to FILE",
                                   "(- for standard output; the tables then go to",
                                   "standard error)" })
           + row ("--format 24|float", { "24-bit or 32-bit float WAV (default float)" })
           + row ("-o DIR", { "write into DIR instead of beside each input" })
           + row ("--force", { "replace output files that exist" })
           + row ("--strict", { "refuse a file with damaged samples (not a number,",
                                "infinite or beyond +24 dBFS) rather than silence them" })
           + row ("--plot FILE.png", { "draw short-term loudness before and after (with several",
                                       "inputs, FILE-NAME.png for each)" })
           + row ("--help", { "show this and exit" })
           + row ("--version", { "print the version and exit" });
}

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
            for (int s = 0; s < numSeeds; ++s)
                if (*name == seedOptionName (s))
                    found = s;
            if (found < 0)
            {
                error = "--seed must be " + eachSeed (seedOptionName, ", ", " or ") + ", not '" + *name + "'";
                return std::nullopt;
            }
            options.settings.seed = found;
        }
        else if (argument == "--water" || argument == "--sun")
        {
            const bool isWater = argument == "--water";
            const Control& control = isWater ? controls::water : controls::sun;
            const auto text = value();
            if (! text)
                return std::nullopt;
            const auto percent = parseNumber (*text, control.low, control.high);
            if (! percent)
            {
                error = argument + " must be " + percentRange (control) + ", not '" + *text + "'";
                return std::nullopt;
            }
            (isWater ? options.settings.water : options.settings.sun) = (float) (*percent / 100.0);
        }
        else if (argument == "--target")
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            const auto lufs = parseNumber (*text, targetRange.low, targetRange.high);
            if (! lufs)
            {
                error = "--target must be a loudness from " + number (targetRange.low) + " to " + number (targetRange.high) + " LUFS, not '" + *text + "'";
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

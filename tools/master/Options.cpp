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

    struct Range
    {
        double low, high;
    };
    /** The loudness --target may aim for, in LUFS. */
    constexpr Range targetRange { -30.0, -5.0 };
    /** The ceilings --ceiling may set, in dBTP. */
    constexpr Range ceilingRange { -6.0, -0.1 };
    /** The rates --rate converts to, in Hz. */
    constexpr Range rateRange { 8000.0, 384000.0 };

    /** --format's words, in the order the usage gives them. */
    constexpr struct
    {
        const char* name;
        FormatChoice choice;
    } formats[] = {
        { "float", FormatChoice::float32 },
        { "24", FormatChoice::pcm24 },
        { "16", FormatChoice::pcm16 },
        { "flac", FormatChoice::flac },
        { "mp3", FormatChoice::mp3 },
        { "ogg", FormatChoice::ogg },
        { "same", FormatChoice::same },
    };

    /** Options that take no value. */
    constexpr struct
    {
        const char* name;
        bool Options::*flag;
        bool value;
    } flags[] = {
        { "--help", &Options::help, true },
        { "-h", &Options::help, true },
        { "--version", &Options::version, true },
        { "--force", &Options::force, true },
        { "--strict", &Options::strict, true },
        { "--album", &Options::album, true },
        { "--analyze", &Options::analyze, true },
        { "--skip-existing", &Options::skipExisting, true },
        { "--no-tags", &Options::tags, false },
    };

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

    /** Parts joined as a sentence joins them ("a, b or c") or with one separator throughout. */
    std::string joined (const std::vector<std::string>& parts, const std::string& separator, const std::string& lastSeparator)
    {
        std::string text;
        for (size_t i = 0; i < parts.size(); ++i)
            text += (i == 0 ? "" : i + 1 == parts.size() ? lastSeparator
                                                         : separator)
                    + parts[i];
        return text;
    }

    /** Each seed's option name or loudness, joined. */
    std::string eachSeed (std::string (*part) (int), const std::string& separator, const std::string& lastSeparator)
    {
        std::vector<std::string> parts;
        for (int s = 0; s < numSeeds; ++s)
            parts.push_back (part (s));
        return joined (parts, separator, lastSeparator);
    }

    std::string seedLoudness (int seed) { return number (seedAt (seed).lufs); }

    /** An option and its explanation, in the usage text's two columns. */
    std::string row (const std::string& option, std::initializer_list<std::string> lines)
    {
        constexpr size_t column = 35;
        std::string text, left = "  " + option;
        if (left.size() >= column - 1) // an option too wide for its column has a line of its own
        {
            text = left + "\n";
            left.clear();
        }
        for (const auto& line : lines)
        {
            text += left + std::string (column - left.size(), ' ') + line + "\n";
            left.clear();
        }
        return text;
    }

    /** --format's words, joined. */
    std::string formatNames (const std::string& separator, const std::string& lastSeparator)
    {
        std::vector<std::string> names;
        for (const auto& format : formats)
            names.push_back (format.name);
        return joined (names, separator, lastSeparator);
    }
} // namespace

std::string usage()
{
    using controls::water, controls::sun;
    const Settings defaults;
    return "Usage: plenth-master [options] IN...\n"
           "Masters each audio file (WAV, AIFF, FLAC, Ogg, MP3; mono or stereo) the way the KOV Plenth\n"
           "plug-in does after listening to it once, into NAME.plenth-SEED.wav beside it, with its tags.\n"
           "A folder's audio files are mastered, those in the folders within it too.\n"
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
           + row ("--ceiling DBTP", { "the limiter's ceiling, " + number (ceilingRange.low) + " to " + number (ceilingRange.high) + " dBTP (default: the",
                                      "plug-in's, 0.89 or -1.01 dBTP); -2 suits lossy formats" })
           + row ("--format " + formatNames ("|", "|"), { "32-bit float, 24- or 16-bit WAV (default float); FLAC",
                                                          "(16 or 24 bits, as the input has); MP3 at 320 kbit/s;",
                                                          "Ogg Vorbis; or the input's format and bit depth.",
                                                          "16 and 24 bits are dithered (TPDF)" })
           + row ("--rate HZ", { "convert to this sample rate before mastering",
                                 "(default: the input's)" })
           + row ("--no-tags", { "leave out tags, cover art and the bext chunk" })
           + row ("-o DIR", { "write into DIR instead of beside each input; a folder's",
                              "files go into the same folders under DIR" })
           + row ("--force", { "replace output files that exist" })
           + row ("--skip-existing", { "pass over inputs whose output exists, to go on",
                                       "after a run that stopped" })
           + row ("--analyze", { "measure each input and write nothing: loudness,",
                                 "loudness range, maxima and peaks" })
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

std::string formatOptionName (FormatChoice choice)
{
    for (const auto& format : formats)
        if (format.choice == choice)
            return format.name;
    return {};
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
        // the option's value as a number within range, or nothing and why: "--x must be what
        // from low to high unit, not 'text'"
        const auto numberIn = [&] (Range range, const char* what, const char* unit, bool whole = false) -> std::optional<double>
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            const auto parsed = parseNumber (*text, range.low, range.high);
            if (parsed && (! whole || *parsed == std::floor (*parsed)))
                return parsed;
            error = argument + " must be " + what + " from " + number (range.low) + " to " + number (range.high) + unit + ", not '" + *text + "'";
            return std::nullopt;
        };

        const auto flag = std::find_if (std::begin (flags), std::end (flags), [&] (const auto& f)
                                        { return argument == f.name; });
        if (flag != std::end (flags))
        {
            options.*(flag->flag) = flag->value;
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
            const auto percent = numberIn ({ control.low, control.high }, "a percentage", "");
            if (! percent)
                return std::nullopt;
            (isWater ? options.settings.water : options.settings.sun) = (float) (*percent / 100.0);
        }
        else if (argument == "--target")
        {
            const auto lufs = numberIn (targetRange, "a loudness", " LUFS");
            if (! lufs)
                return std::nullopt;
            options.settings.target = *lufs;
        }
        else if (argument == "--ceiling")
        {
            const auto dbtp = numberIn (ceilingRange, "a level", " dBTP");
            if (! dbtp)
                return std::nullopt;
            options.settings.ceiling = (float) std::pow (10.0, *dbtp / 20.0);
        }
        else if (argument == "--rate")
        {
            const auto hz = numberIn (rateRange, "a whole number of Hz", "", true);
            if (! hz)
                return std::nullopt;
            options.rate = (int) *hz;
        }
        else if (argument == "-j" || argument == "--jobs")
        {
            const auto jobs = numberIn ({ 1.0, maxJobs }, "a whole number", "", true);
            if (! jobs)
                return std::nullopt;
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
            const auto format = std::find_if (std::begin (formats), std::end (formats), [&] (const auto& f)
                                              { return *text == f.name; });
            if (format == std::end (formats))
            {
                error = "--format must be " + formatNames (", ", " or ") + ", not '" + *text + "'";
                return std::nullopt;
            }
            options.format = format->choice;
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

    if (options.help || options.version)
        return options;
    if (options.inputs.empty())
        error = "no input files";
    else if (options.force && options.skipExisting)
        error = "--force replaces outputs that exist and --skip-existing keeps them: give one";
    else if (options.analyze && (options.album || ! options.outputFolder.empty() || ! options.plotPath.empty()))
        error = "--analyze only measures: it takes no --album, -o or --plot";
    if (! error.empty())
        return std::nullopt;
    return options;
}

} // namespace plenth::master

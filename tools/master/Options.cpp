// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "Engine/Controls.h"
#include "Engine/Params.h"
#include "Engine/StreamingServices.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>
#include <thread>

namespace plenth::master
{
namespace
{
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
        const char* names;
        bool Options::*flag;
        bool value;
    } flags[] = {
        { "-h,--help", &Options::help, true },
        { "--version", &Options::version, true },
        { "--force", &Options::force, true },
        { "--strict", &Options::strict, true },
        { "--album", &Options::album, true },
        { "--analyze", &Options::analyze, true },
        { "--skip-existing", &Options::skipExisting, true },
        { "--no-tags", &Options::tags, false },
    };

    /** Options that take a number, each with its range and what the number is. */
    struct NumberOption
    {
        std::vector<const char*> names;
        Range range;
        const char* what;
        const char* unit;
        bool whole;
        void (*set) (Options&, double);
    };

    const std::vector<NumberOption>& numberOptions()
    {
        static const std::vector<NumberOption> options {
            { { "--water" }, { controls::water.low, controls::water.high }, "a percentage", "", false, [] (Options& o, double v)
              { o.settings.water = (float) (v / 100.0); } },
            { { "--sun" }, { controls::sun.low, controls::sun.high }, "a percentage", "", false, [] (Options& o, double v)
              { o.settings.sun = (float) (v / 100.0); } },
            { { "--target" }, targetRange, "a loudness", " LUFS", false, [] (Options& o, double v)
              { o.settings.target = v; } },
            { { "--ceiling" }, ceilingRange, "a level", " dBTP", false, [] (Options& o, double v)
              { o.settings.ceiling = (float) std::pow (10.0, v / 20.0); } },
            { { "--rate" }, rateRange, "a whole number of Hz", "", true, [] (Options& o, double v)
              { o.rate = (int) v; } },
            { { "-j", "--jobs" }, jobsRange, "a whole number", "", true, [] (Options& o, double v)
              { o.jobs = (int) v; } },
        };
        return options;
    }

    /** A number within [low, high], or nothing. */
    std::optional<double> parseNumber (const std::string& text, Range range, bool whole)
    {
        if (text.empty())
            return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod (text.c_str(), &end);
        if (end != text.c_str() + text.size() || ! std::isfinite (value) || value < range.low || value > range.high
            || (whole && value != std::floor (value)))
            return std::nullopt;
        return value;
    }

    /** The option a CLI11 message is about: the first word of it that names one of ours. */
    std::string optionNamedIn (const std::string& message, const CLI::App& app)
    {
        std::string word;
        for (const char c : message + " ")
        {
            if (c != ' ' && c != ':' && c != ',')
            {
                word += c;
                continue;
            }
            // CLI11 names an option with its dashes, or a flag by its bare name
            for (const auto& name : { word, "--" + word })
                if (name.size() > 1 && name[0] == '-' && app.get_option_no_throw (name) != nullptr)
                    return name;
            word.clear();
        }
        return "an option";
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
           "Each file's table ends with what each streaming service does to it, before and after:\n"
           "the gain its loudness normalisation plays it at (down to the service's target, up only\n"
           "as far as the service's rule allows). Services change their rules; these were checked\n"
           "in "
           + std::string (streamingServices().front().checked) + ".\n"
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
           + row ("--album-per-folder", { "the same, each folder of inputs an album of its own" })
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
           + row ("--no-tags", { "leave out tags, cover art and the bext chunk (kept by",
                                 "default; ReplayGain and R128 gains never are)" })
           + row ("-o DIR", { "write into DIR instead of beside each input; a folder's",
                              "files go into the same folders under DIR" })
           + row ("--force", { "replace output files that exist (only regular files,",
                               "never an input)" })
           + row ("--skip-existing", { "pass over inputs whose output exists, to go on",
                                       "after a run that stopped; a --json report of an",
                                       "earlier run gets the new files' numbers added" })
           + row ("--shard I/N", { "master only the I-th of N equal shares of the inputs",
                                   "(sorted by path; with --album-per-folder, of their",
                                   "folders), to split one run across machines" })
           + row ("--analyze", { "measure each input and write nothing: loudness,",
                                 "loudness range, maxima, peaks, and what each",
                                 "streaming service does to it" })
           + row ("--strict", { "refuse a file with damaged samples (not a number,",
                                "infinite or beyond +24 dBFS) rather than silence them,",
                                "and one that ends before its header says" })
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

namespace
{
    /** A check of an option's value in CLI11's way: the empty text if the value is good, else
        what is wrong with it, after the option's name ("must be ..."). */
    CLI::Validator check (std::function<std::string (const std::string&)> wrongWith)
    {
        return CLI::Validator ([wrongWith] (std::string& text)
                               { return wrongWith (text); },
                               "");
    }

    CLI::Validator numberIn (const NumberOption& option)
    {
        return check ([option] (const std::string& text)
                      { return parseNumber (text, option.range, option.whole)
                                   ? std::string()
                                   : "must be " + std::string (option.what) + " from " + number (option.range.low) + " to " + number (option.range.high)
                                         + option.unit + ", not '" + text + "'"; });
    }

    CLI::Validator oneOf (std::vector<std::string> words, std::string listed)
    {
        return check ([words, listed] (const std::string& text)
                      { return std::find (words.begin(), words.end(), text) != words.end() ? std::string() : "must be " + listed + ", not '" + text + "'"; });
    }

    CLI::Validator nonEmpty (std::string needs)
    {
        return check ([needs] (const std::string& text)
                      { return text.empty() ? "needs " + needs : std::string(); });
    }

    /** I/N with 1 <= I <= N, or nothing. */
    std::optional<Shard> parseShard (const std::string& text)
    {
        const auto slash = text.find ('/');
        if (slash == std::string::npos)
            return std::nullopt;
        const auto index = parseNumber (text.substr (0, slash), { 1.0, (double) mostShards }, true);
        const auto count = parseNumber (text.substr (slash + 1), { 1.0, (double) mostShards }, true);
        if (! index || ! count || *index > *count)
            return std::nullopt;
        return Shard { (int) *index, (int) *count };
    }

    /** The options that take a value other than a number, with what that value is. */
    struct ValueOption
    {
        const char* name;
        const char* needs;
    };
    constexpr ValueOption valueOptions[] = {
        { "--seed", "a seed: streaming, balanced or club" },
        { "--format", "a format" },
        { "--json", "a file name, or - for standard output" },
        { "--plot", "a file name" },
        { "-o", "a folder name" },
        { "--shard", "a share, I/N" },
    };

    /** Options that cannot go together, each pair with what to say. */
    constexpr struct
    {
        const char *one, *other, *message;
    } exclusive[] = {
        { "--force", "--skip-existing", "--force replaces outputs that exist and --skip-existing keeps them: give one" },
        { "--album", "--album-per-folder", "--album makes one album of every input and --album-per-folder one of each folder: give one" },
        { "--analyze", "--album", "--analyze only measures: it takes no --album, -o or --plot" },
        { "--analyze", "--album-per-folder", "--analyze only measures: it takes no --album, -o or --plot" },
        { "--analyze", "-o", "--analyze only measures: it takes no --album, -o or --plot" },
        { "--analyze", "--plot", "--analyze only measures: it takes no --album, -o or --plot" },
    };

    /** The arguments as CLI11 takes them: "-o=DIR" as "-o DIR". An empty value written with
        "=" (a script's unset variable) is an error, never the next argument; so is one of our
        options where a value is due ("-o --force"), which CLI11 would take as the value. */
    std::optional<std::vector<std::string>> spelledOut (const std::vector<std::string>& arguments, const CLI::App& app, std::string& error)
    {
        const auto needsAValue = [&] (const std::string& name)
        {
            const auto* value = std::find_if (std::begin (valueOptions), std::end (valueOptions), [&] (const auto& v)
                                              { return name == v.name; });
            error = name + " needs " + (value != std::end (valueOptions) ? value->needs : "a value");
            return std::nullopt;
        };
        const auto optionNamed = [&] (const std::string& argument) -> const CLI::Option*
        {
            if (argument.size() < 2 || argument[0] != '-')
                return nullptr;
            return app.get_option_no_throw (argument.substr (0, argument.find ('=')));
        };

        std::vector<std::string> spelled;
        bool afterMark = false;
        std::string waitingFor; // an option given without "=", whose value is the next argument
        for (const auto& argument : arguments)
        {
            afterMark = afterMark || argument == "--";
            if (! waitingFor.empty())
            {
                if (! afterMark && optionNamed (argument) != nullptr)
                    return needsAValue (waitingFor);
                spelled.push_back (argument);
                waitingFor.clear();
                continue;
            }
            const auto equals = argument.find ('=');
            const auto name = argument.substr (0, equals);
            const auto* option = afterMark ? nullptr : optionNamed (argument);
            if (option == nullptr || option->get_expected_max() == 0)
            {
                spelled.push_back (argument);
                continue;
            }
            if (equals == std::string::npos)
            {
                spelled.push_back (argument);
                waitingFor = name;
                continue;
            }
            if (equals + 1 == argument.size())
                return needsAValue (name);
            spelled.push_back (name);
            spelled.push_back (argument.substr (equals + 1));
        }
        return spelled;
    }

    /** A CLI11 message in this program's words: "--water: must be ..." as "--water must be ...". */
    std::string inOurWords (const std::string& message)
    {
        const auto colon = message.find (": ");
        return colon == std::string::npos ? message : message.substr (0, colon) + " " + message.substr (colon + 2);
    }
} // namespace

std::optional<Options> parseOptions (const std::vector<std::string>& arguments, std::string& error)
{
    Options options;
    CLI::App app ("plenth-master");
    app.set_help_flag(); // ours says more, in the order help2man reads
    app.allow_extras();  // the files, and unknown options named as this program names them
    app.option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);

    bool flagValues[std::size (flags)] {};
    for (size_t i = 0; i < std::size (flags); ++i)
        app.add_flag (flags[i].names, flagValues[i])->disable_flag_override();
    app.add_flag ("--album-per-folder", options.albumPerFolder)->disable_flag_override();

    std::map<std::string, std::string> numbers; // each number option's text, by the name given
    for (const auto& option : numberOptions())
        for (const char* name : option.names)
            app.add_option (name, numbers[name])->allow_extra_args (false)->check (numberIn (option));
    std::vector<std::string> seedNames, formatNamesList;
    for (int s = 0; s < numSeeds; ++s)
        seedNames.push_back (seedOptionName (s));
    for (const auto& format : formats)
        formatNamesList.push_back (format.name);
    std::string seedName, formatName, shardText;
    app.add_option ("--seed", seedName)->allow_extra_args (false)->check (oneOf (seedNames, eachSeed (seedOptionName, ", ", " or ")));
    app.add_option ("--format", formatName)->allow_extra_args (false)->check (oneOf (formatNamesList, formatNames (", ", " or ")));
    std::string* paths[] = { &options.jsonPath, &options.plotPath, &options.outputFolder };
    for (size_t i = 0; i < std::size (paths); ++i)
        app.add_option (valueOptions[2 + i].name, *paths[i])->allow_extra_args (false)->check (nonEmpty (valueOptions[2 + i].needs));
    app.add_option ("--shard", shardText)->allow_extra_args (false)->check (check ([] (const std::string& text)
                                                                                   { return parseShard (text) ? std::string() : "must be I/N, the I-th of N shares (1 <= I <= N <= " + std::to_string (mostShards) + "), not '" + text + "'"; }));
    for (const auto& pair : exclusive)
        app.get_option (pair.one)->excludes (app.get_option (pair.other));

    // CLI11 reads "-hxyz" as -h and then "-xyz", which can come out as a file no argument
    // named; a flag takes nothing after it
    for (const auto& argument : arguments)
    {
        if (argument == "--")
            break;
        const bool hasMore = argument.size() > 2 && argument[0] == '-' && argument[1] != '-';
        const auto* flag = hasMore ? app.get_option_no_throw (argument.substr (0, 2)) : nullptr;
        if (flag != nullptr && flag->get_expected_max() == 0)
        {
            error = "unknown option " + argument;
            return std::nullopt;
        }
    }
    const auto spelled = spelledOut (arguments, app, error);
    if (! spelled)
        return std::nullopt;

    try
    {
        // CLI11 reads its arguments back to front
        std::vector<std::string> reversed (spelled->rbegin(), spelled->rend());
        app.parse (reversed);
    }
    catch (const CLI::ArgumentMismatch& e)
    {
        const std::string what = e.what();
        error = "option " + optionNamedIn (what, app) + (what.find ("flag override") != std::string::npos ? " takes no value" : " needs a value");
        return std::nullopt;
    }
    catch (const CLI::ExcludesError&)
    {
        for (const auto& pair : exclusive)
            if (app.count (pair.one) > 0 && app.count (pair.other) > 0)
                error = pair.message;
        return std::nullopt;
    }
    catch (const CLI::ValidationError& e)
    {
        error = inOurWords (e.what());
        return std::nullopt;
    }
    catch (const CLI::Error& e)
    {
        error = e.what();
        return std::nullopt;
    }
    // The files are what CLI11 did not take, in order: as they were written (a positional
    // option would read "[Live]" as a list), "--" among them, after which every argument is a file.
    bool afterMark = false;
    for (const auto& argument : app.remaining())
    {
        if (! afterMark && argument == "--")
            afterMark = true;
        else if (! afterMark && argument.size() > 1 && argument[0] == '-')
        {
            error = "unknown option " + argument;
            return std::nullopt;
        }
        else
            options.inputs.push_back (argument);
    }

    for (size_t i = 0; i < std::size (flags); ++i)
        if (flagValues[i])
            options.*(flags[i].flag) = flags[i].value;
    for (const auto& option : numberOptions())
        for (const char* name : option.names)
            if (app.get_option (name)->count() > 0)
                option.set (options, *parseNumber (numbers[name], option.range, option.whole));
    for (int s = 0; s < numSeeds; ++s)
        if (app.count ("--seed") > 0 && seedName == seedOptionName (s))
            options.settings.seed = s;
    for (const auto& format : formats)
        if (app.count ("--format") > 0 && formatName == format.name)
            options.format = format.choice;
    if (app.count ("--shard") > 0)
        options.shard = *parseShard (shardText);

    if (options.help || options.version)
        return options;
    if (options.inputs.empty())
    {
        error = "no input files";
        return std::nullopt;
    }
    return options;
}

} // namespace plenth::master

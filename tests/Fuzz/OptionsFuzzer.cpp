// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// plenth-master's command line, any list of arguments (the bytes, split at each zero byte):
// the parser never crashes, and it either gives options within their ranges or a reason.
#include "FuzzInput.h"

#include "Engine/Controls.h"
#include "Engine/Seeds.h"
#include "master/Options.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace plenth;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments (1);
    for (std::size_t i = 0; i < size && arguments.size() < 64; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += (char) data[i];
    }

    std::string error;
    const auto options = master::parseOptions (arguments, error);
    if (! options)
    {
        PLENTH_FUZZ_CHECK (! error.empty(), "refused without a reason");
        return 0;
    }
    const auto& s = options->settings;
    PLENTH_FUZZ_CHECK (s.seed >= 0 && s.seed < (int) seeds().size(), "seed %d", s.seed);
    PLENTH_FUZZ_CHECK (s.water >= 0.0f && s.water <= (float) (controls::water.high / 100.0), "Water %g", (double) s.water);
    PLENTH_FUZZ_CHECK (s.sun >= (float) (controls::sun.low / 100.0) && s.sun <= (float) (controls::sun.high / 100.0), "Sun %g", (double) s.sun);
    const auto within = [] (double value, master::Range range)
    { return value >= range.low && value <= range.high; };
    PLENTH_FUZZ_CHECK (! s.target || within (*s.target, master::targetRange), "a target of %g LUFS", *s.target);
    // the ceiling is kept linear; its range is in dBTP, so compared there with a little room for rounding
    PLENTH_FUZZ_CHECK (within (20.0 * std::log10 ((double) s.ceiling), { master::ceilingRange.low - 1e-5, master::ceilingRange.high + 1e-5 }),
                       "a ceiling of %g", (double) s.ceiling);
    PLENTH_FUZZ_CHECK (options->rate == 0 || within (options->rate, master::rateRange), "a rate of %d Hz", options->rate);
    PLENTH_FUZZ_CHECK (options->jobs == 0 || within (options->jobs, master::jobsRange), "%d jobs", options->jobs);
    PLENTH_FUZZ_CHECK (options->help || options->version || ! (options->force && options->skipExisting), "--force and --skip-existing at once");
    PLENTH_FUZZ_CHECK (options->help || options->version || ! options->inputs.empty(), "nothing to master and no help asked for");
    PLENTH_FUZZ_CHECK (options->shard.count == 0 || (options->shard.index >= 1 && options->shard.index <= options->shard.count), "shard %d/%d",
                       options->shard.index, options->shard.count);
    // an empty value written with "=" is refused, never filled from the next argument
    for (const auto& argument : arguments)
    {
        if (argument == "--")
            break;
        for (const char* option : { "--json=", "--plot=", "-o=", "--seed=", "--format=", "--shard=" })
            PLENTH_FUZZ_CHECK (argument != option, "%s taken", option);
    }
    PLENTH_FUZZ_CHECK (options->help || options->version || ! (options->album && options->albumPerFolder), "--album and --album-per-folder at once");
    for (const auto& input : options->inputs)
        PLENTH_FUZZ_CHECK (std::find (arguments.begin(), arguments.end(), input) != arguments.end(), "an input no argument named");
    return 0;
}

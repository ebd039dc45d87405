// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// What a host's message thread pays to load a project's block: 10 MB of parameters read
// whole, and 10 MB of distinct attributes on one element, which is refused.
#include "Processor/StateReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace
{
// Times savedState::read on two generated XML texts of just over 10 MiB, one made of many small
// elements, the other of one element with a great many attributes. Each benchmark joins numbered
// parts into its text, frames it with a binary header and passes it to a shared timing loop that
// also reports throughput.
constexpr size_t blockBytes = 10 * 1024 * 1024;

std::string framed (const std::string& text)
{
    // The header is the magic at byte 0 and the length at byte 4, both low byte first on any
    // machine. The length counts the closing zero: 100 bytes of text store 101.
    std::string block (8, '\0');
    const auto put = [&] (size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            block[at + (size_t) i] = (char) (value >> (8 * i));
    };
    put (0, plenth::savedState::magic);
    put (4, (std::uint32_t) text.size() + 1);
    return block + text + '\0';
}

std::string tenMegabytesOf (const std::string& opening, std::string (*part) (size_t), const std::string& closing)
{
    std::string text = opening;
    // The size is tested before a part is added, so the text passes blockBytes by less than one
    // part.
    for (size_t i = 0; text.size() < blockBytes; ++i)
        text += part (i);
    return framed (text + closing);
}

void readBlock (benchmark::State& state, const std::string& block)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (plenth::savedState::read (block.data(), block.size()));
    state.SetBytesProcessed ((std::int64_t) state.iterations() * (std::int64_t) block.size());
}
} // namespace

static void stateOfManyParameters (benchmark::State& state)
{
    // Static, so that repeated calls by the library reuse one block instead of building it again.
    static const auto block = tenMegabytesOf (
        "<KOVPlenth learnedIn=\"-12.5\">", [] (size_t i)
        { return "<PARAM id=\"p" + std::to_string (i) + "\" value=\"1.0\"/>"; },
        "</KOVPlenth>");
    readBlock (state, block);
}

static void stateOfDistinctAttributes (benchmark::State& state)
{
    static const auto block = tenMegabytesOf (
        "<KOVPlenth", [] (size_t i)
        { return " a" + std::to_string (i) + "=\"1\""; },
        "/>");
    readBlock (state, block);
}

BENCHMARK (stateOfManyParameters)->Unit (benchmark::kMillisecond)->Repetitions (3)->ReportAggregatesOnly();
BENCHMARK (stateOfDistinctAttributes)->Unit (benchmark::kMillisecond)->Repetitions (3)->ReportAggregatesOnly();

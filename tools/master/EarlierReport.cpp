// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "EarlierReport.h"
#include "Platform.h"

#include <fstream>
#include <sstream>

namespace plenth::master
{

std::optional<juce::var> earlierReport (const std::string& path)
{
    // a report is small: one that is not is no report of ours
    constexpr std::uintmax_t largest = 256 << 20;
    std::error_code ec;
    if (kindOf (pathOf (path), true) != FileKind::file || std::filesystem::file_size (pathOf (path), ec) > largest || ec)
        return std::nullopt;
    std::ifstream file (pathOf (path), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    juce::var report;
    if (! file || juce::JSON::parse (juce::String::fromUTF8 (text.str().c_str()), report).failed())
        return std::nullopt;
    if (report["program"].toString() != "plenth-master" || ! report["files"].isArray())
        return std::nullopt;
    return report;
}

} // namespace plenth::master

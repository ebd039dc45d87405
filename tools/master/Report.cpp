// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include <cstdarg>
#include <cstdio>

namespace plenth::master
{
namespace
{
    std::string formatted (double value, bool signedValue = false)
    {
        if (value <= lowestValidLoudness)
            return "n/a";
        char text[32];
        std::snprintf (text, sizeof text, signedValue ? "%+.1f" : "%.1f", value);
        return text;
    }

    std::string printed (const char* format, ...) __attribute__ ((format (printf, 1, 2)));
    std::string printed (const char* format, ...)
    {
        char text[1024];
        va_list arguments;
        va_start (arguments, format);
        std::vsnprintf (text, sizeof text, format, arguments);
        va_end (arguments);
        return text;
    }

    std::string settingsLine (const Options& options)
    {
        const auto& seed = seeds()[(size_t) options.settings.seed];
        return printed ("  %s (target %g LUFS), Water %.0f %%, Sun %+.0f\n", seed.name, options.settings.targetLufs(), options.settings.water * 100.0,
                        options.settings.sun * 100.0);
    }

    std::string header() { return printed ("  %-16s %8s %8s\n", "", "before", "after"); }

    std::string row (const char* label, double before, double after, const char* unit)
    {
        return printed ("  %-16s %8s %8s  %s\n", label, formatted (before).c_str(), formatted (after).c_str(), unit);
    }

    std::string gainRow (double gainDb) { return printed ("  %-16s %8s %8s  %s\n", "learned gain", "", formatted (gainDb, true).c_str(), "dB"); }

    juce::String text (const std::string& s) { return juce::String::fromUTF8 (s.c_str()); }

    /** A loudness or level, or null where there is none. */
    juce::var number (double value) { return value <= lowestValidLoudness ? juce::var() : juce::var (value); }

    juce::var measurements (const Measurement& m)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("integratedLufs", number (m.integrated));
        object->setProperty ("maxShortTermLufs", number (m.maxShortTerm));
        object->setProperty ("truePeakDbtp", number (m.truePeak));
        object->setProperty ("samplePeakDbfs", number (m.samplePeak));
        return object;
    }

    juce::var optionsUsed (const Options& options)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("seed", text (seedOptionName (options.settings.seed)));
        object->setProperty ("targetLufs", options.settings.targetLufs());
        object->setProperty ("waterPercent", options.settings.water * 100.0);
        object->setProperty ("sunPercent", options.settings.sun * 100.0);
        object->setProperty ("format", options.format == SampleFormat::pcm24 ? "24" : "float");
        object->setProperty ("album", options.album);
        object->setProperty ("strict", options.strict);
        object->setProperty ("jobs", jobsToRun (options));
        return object;
    }

    juce::var fileReport (const FileReport& file)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("input", text (file.input));
        object->setProperty ("output", file.mastered ? juce::var (text (file.output)) : juce::var());
        object->setProperty ("mastered", file.mastered);
        object->setProperty ("error", file.error.empty() ? juce::var() : juce::var (text (file.error)));
        juce::Array<juce::var> warnings;
        for (const auto& warning : file.warnings)
            warnings.add (text (warning));
        object->setProperty ("warnings", warnings);
        if (file.mastered)
        {
            object->setProperty ("learnedGainDb", file.learnedGainDb);
            object->setProperty ("before", measurements (file.before));
            object->setProperty ("after", measurements (file.after));
        }
        return object;
    }
} // namespace

std::string tableFor (const FileReport& file, const Options& options)
{
    // paths can be longer than a printed line's buffer
    return "\n" + file.input + " -> " + file.output + "\n" + settingsLine (options) + header()
           + row ("integrated", file.before.integrated, file.after.integrated, "LUFS")
           + row ("max short-term", file.before.maxShortTerm, file.after.maxShortTerm, "LUFS")
           + row ("true peak", file.before.truePeak, file.after.truePeak, "dBTP")
           + row ("sample peak", file.before.samplePeak, file.after.samplePeak, "dBFS") + gainRow (file.learnedGainDb);
}

std::string tableFor (const AlbumReport& album, const Options& options)
{
    return printed ("\nalbum of %d %s, played back to back\n", album.tracks, album.tracks == 1 ? "track" : "tracks") + settingsLine (options)
           + header() + row ("integrated", album.before, album.after, "LUFS") + gainRow (album.learnedGainDb);
}

std::string jsonFor (const BatchReport& report, const Options& options)
{
    auto* document = new juce::DynamicObject();
    document->setProperty ("program", "plenth-master");
    document->setProperty ("version", PLENTH_VERSION);
    document->setProperty ("options", optionsUsed (options));
    juce::Array<juce::var> files;
    for (const auto& file : report.files)
        files.add (fileReport (file));
    document->setProperty ("files", files);
    if (report.album)
    {
        auto* album = new juce::DynamicObject();
        album->setProperty ("tracks", report.album->tracks);
        album->setProperty ("beforeIntegratedLufs", number (report.album->before));
        album->setProperty ("afterIntegratedLufs", number (report.album->after));
        album->setProperty ("learnedGainDb", report.album->learnedGainDb);
        document->setProperty ("album", album);
    }
    return (juce::JSON::toString (juce::var (document), false, 3) + "\n").toStdString();
}

} // namespace plenth::master

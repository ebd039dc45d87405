// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"
#include "EarlierReport.h"
#include "Engine/StreamingServices.h"
#include "NewFile.h"
#include "Platform.h"

#include <algorithm>
#include <cmath>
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
        return printed ("  %s (target %g LUFS), Water %.0f %%, Sun %+.0f, ceiling %.2f dBTP\n", seed.name, options.settings.targetLufs(),
                        options.settings.water * 100.0, options.settings.sun * 100.0, 20.0 * std::log10 ((double) options.settings.ceiling));
    }

    std::string header() { return printed ("  %-16s %8s %8s\n", "", "before", "after"); }

    std::string row (const char* label, double before, double after, const char* unit)
    {
        return printed ("  %-16s %8s %8s  %s\n", label, formatted (before).c_str(), formatted (after).c_str(), unit);
    }

    std::string analysisRow (const char* label, double value, const char* unit, const std::string& more = {})
    {
        return printed ("  %-16s %8s  %s%s\n", label, formatted (value).c_str(), unit, more.c_str());
    }

    /** Each channel's true peak, after the whole file's: " (L -1.2, R -1.0)". */
    std::string channelPeaks (const Measurement& m)
    {
        if (m.channelTruePeaks.size() < 2)
            return {};
        return "  (L " + formatted (m.channelTruePeaks[0]) + ", R " + formatted (m.channelTruePeaks[1]) + ")";
    }

    std::string gainRow (double gainDb) { return printed ("  %-16s %8s %8s  %s\n", "learned gain", "", formatted (gainDb, true).c_str(), "dB"); }

    /** The gain a streaming service plays a version at, or none where its loudness is unmeasured. */
    std::optional<double> streamedGainDb (const StreamingService& service, const Measurement& m)
    {
        if (! (m.integrated > lowestValidLoudness))
            return std::nullopt;
        return streamingGainDb (service, m.integrated, m.truePeak);
    }

    std::string gainText (std::optional<double> db)
    {
        if (! db)
            return "n/a";
        return std::abs (*db) < 0.05 ? "0.0" : formatted (*db, true);
    }

    /** What each service does to the versions: a line each, the gain it plays them at. */
    std::string streamingRows (const Measurement& before, const Measurement* after)
    {
        std::string rows = after != nullptr ? printed ("  %-16s %8s %8s\n", "as streamed", "before", "after") : "  as streamed\n";
        for (const auto& service : streamingServices())
            rows += after != nullptr ? printed ("  %-16s %8s %8s  %s\n", service.name, gainText (streamedGainDb (service, before)).c_str(),
                                                gainText (streamedGainDb (service, *after)).c_str(), "dB")
                                     : printed ("  %-16s %8s  %s\n", service.name, gainText (streamedGainDb (service, before)).c_str(), "dB");
        return rows;
    }

    juce::String text (const std::string& s) { return juce::String::fromUTF8 (s.c_str()); }

    /** A loudness or level, or null where there is none. */
    juce::var number (double value) { return value <= lowestValidLoudness ? juce::var() : juce::var (value); }

    juce::var measurements (const Measurement& m)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("integratedLufs", number (m.integrated));
        object->setProperty ("loudnessRangeLu", number (m.loudnessRange));
        object->setProperty ("maxMomentaryLufs", number (m.maxMomentary));
        object->setProperty ("maxShortTermLufs", number (m.maxShortTerm));
        object->setProperty ("truePeakDbtp", number (m.truePeak));
        juce::Array<juce::var> channels;
        for (double peak : m.channelTruePeaks)
            channels.add (number (peak));
        object->setProperty ("channelTruePeaksDbtp", channels);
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
        object->setProperty ("format", text (formatOptionName (options.format)));
        object->setProperty ("ceilingDbtp", 20.0 * std::log10 ((double) options.settings.ceiling));
        object->setProperty ("rateHz", options.rate > 0 ? juce::var (options.rate) : juce::var());
        object->setProperty ("analyze", options.analyze);
        object->setProperty ("tags", options.tags);
        object->setProperty ("album", options.album);
        object->setProperty ("albumPerFolder", options.albumPerFolder);
        object->setProperty ("shard", options.shard.count > 0 ? juce::var (text (std::to_string (options.shard.index) + "/" + std::to_string (options.shard.count))) : juce::var());
        object->setProperty ("strict", options.strict);
        object->setProperty ("jobs", jobsToRun (options));
        return object;
    }

    juce::var gainNumber (std::optional<double> db) { return db ? juce::var (*db) : juce::var(); }

    /** Per service, its target and the gain it plays each version at: "beforeDb" and
        "afterDb", or "gainDb" alone for an analysis. */
    juce::var streaming (const Measurement& before, const Measurement* after)
    {
        auto* services = new juce::DynamicObject();
        for (const auto& service : streamingServices())
        {
            auto* gains = new juce::DynamicObject();
            gains->setProperty ("targetLufs", service.targetLufs);
            gains->setProperty ("raisesUpToPeakDbtp", service.raisesUpToPeakDbtp ? juce::var (*service.raisesUpToPeakDbtp) : juce::var());
            gains->setProperty ("checked", service.checked);
            if (after != nullptr)
            {
                gains->setProperty ("beforeDb", gainNumber (streamedGainDb (service, before)));
                gains->setProperty ("afterDb", gainNumber (streamedGainDb (service, *after)));
            }
            else
                gains->setProperty ("gainDb", gainNumber (streamedGainDb (service, before)));
            services->setProperty (service.name, gains);
        }
        return services;
    }

    juce::var fileReport (const FileReport& file, bool analyze)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("input", text (file.input));
        if (analyze)
        {
            object->setProperty ("measured", file.mastered);
            object->setProperty ("error", file.error.empty() ? juce::var() : juce::var (text (file.error)));
            if (file.mastered)
            {
                object->setProperty ("measurements", measurements (file.before));
                object->setProperty ("streaming", streaming (file.before, nullptr));
            }
            return object;
        }
        object->setProperty ("output", file.mastered ? juce::var (text (file.output)) : juce::var());
        object->setProperty ("format", file.mastered ? juce::var (text (file.format)) : juce::var());
        object->setProperty ("mastered", file.mastered);
        object->setProperty ("skipped", file.skipped);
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
            object->setProperty ("streaming", streaming (file.before, &file.after));
        }
        return object;
    }
    juce::var albumReport (const AlbumReport& report)
    {
        auto* album = new juce::DynamicObject();
        if (! report.folder.empty())
            album->setProperty ("folder", text (report.folder));
        album->setProperty ("tracks", report.tracks);
        album->setProperty ("beforeIntegratedLufs", number (report.before));
        album->setProperty ("afterIntegratedLufs", number (report.after));
        album->setProperty ("learnedGainDb", report.learnedGainDb);
        return album;
    }

    /** The earlier report's files with this run's in their place: a file mastered now takes
        the place of its earlier numbers, a file passed over keeps them, a new one comes last. */
    juce::var mergedFiles (const juce::var& earlier, const BatchReport& report, bool analyze)
    {
        juce::Array<juce::var> files (*earlier["files"].getArray());
        for (const auto& file : report.files)
        {
            auto* same = std::find_if (files.begin(), files.end(), [&] (const juce::var& f)
                                       { return f["input"].toString() == text (file.input); });
            if (same != files.end() && ! file.mastered)
                continue;
            if (same != files.end())
                *same = fileReport (file, analyze);
            else
                files.add (fileReport (file, analyze));
        }
        return files;
    }
} // namespace

std::string tableFor (const FileReport& file, const Options& options)
{
    if (options.analyze)
    {
        const auto& m = file.before;
        return std::string ("\n") + printable (file.input) + "\n" + analysisRow ("integrated", m.integrated, "LUFS") + analysisRow ("loudness range", m.loudnessRange, "LU")
               + analysisRow ("max momentary", m.maxMomentary, "LUFS") + analysisRow ("max short-term", m.maxShortTerm, "LUFS")
               + analysisRow ("true peak", m.truePeak, "dBTP", channelPeaks (m)) + analysisRow ("sample peak", m.samplePeak, "dBFS")
               + streamingRows (m, nullptr);
    }
    // paths can be longer than a printed line's buffer
    return std::string ("\n") + printable (file.input) + " -> " + printable (file.output) + " (" + file.format + ")\n" + settingsLine (options) + header()
           + row ("integrated", file.before.integrated, file.after.integrated, "LUFS")
           + row ("loudness range", file.before.loudnessRange, file.after.loudnessRange, "LU")
           + row ("max momentary", file.before.maxMomentary, file.after.maxMomentary, "LUFS")
           + row ("max short-term", file.before.maxShortTerm, file.after.maxShortTerm, "LUFS")
           + row ("true peak", file.before.truePeak, file.after.truePeak, "dBTP")
           + row ("sample peak", file.before.samplePeak, file.after.samplePeak, "dBFS") + gainRow (file.learnedGainDb)
           + streamingRows (file.before, &file.after);
}

std::string tableFor (const AlbumReport& album, const Options& options)
{
    const auto folder = album.folder.empty() ? std::string() : std::string (" ") + printable (album.folder);
    return std::string ("\nalbum") + folder + printed (" of %d %s, played back to back\n", album.tracks, album.tracks == 1 ? "track" : "tracks") + settingsLine (options)
           + header() + row ("integrated", album.before, album.after, "LUFS") + gainRow (album.learnedGainDb);
}

std::string jsonFor (const BatchReport& report, const Options& options, const std::optional<juce::var>& earlier)
{
    auto* document = new juce::DynamicObject();
    document->setProperty ("program", "plenth-master");
    document->setProperty ("version", PLENTH_VERSION);
    document->setProperty ("options", optionsUsed (options));
    juce::Array<juce::var> files;
    for (const auto& file : report.files)
        files.add (fileReport (file, options.analyze));
    document->setProperty ("files", earlier ? mergedFiles (*earlier, report, options.analyze) : juce::var (files));
    document->setProperty ("notAudio", report.notAudio);
    juce::Array<juce::var> albums;
    for (const auto& album : report.albums)
        albums.add (albumReport (album));
    if (options.album && ! albums.isEmpty())
        document->setProperty ("album", albums.getFirst());
    else if (options.albumPerFolder)
        document->setProperty ("albums", albums);
    return (juce::JSON::toString (juce::var (document), false, 3) + "\n").toStdString();
}

bool writeReport (const Plan& plan, const BatchReport& report, const Options& options, RunFiles& runFiles, std::string& error)
{
    const bool anyDone = std::any_of (report.files.begin(), report.files.end(), [] (const FileReport& file)
                                      { return file.mastered; });
    if (plan.report.empty() || (plan.keepReport && ! anyDone))
        return true;
    std::optional<juce::var> earlier;
    if (plan.mergeReport)
    {
        // read again now: what is there is what the new files are added to
        earlier = earlierReport (plan.report);
        if (! earlier)
        {
            error = "is no longer a report of plenth-master's: not replaced";
            return false;
        }
    }
    const auto json = jsonFor (report, options, earlier);
    if (plan.report == "-")
    {
        std::fputs (json.c_str(), stdout);
        return std::fflush (stdout) == 0;
    }
    return writeNewFile (
        plan.report, options.force || plan.mergeReport, runFiles, "the report", [&] (NewFile& file)
        {
                             const bool written = writeAll (file.descriptor(), json.data(), json.size());
                             if (! written)
                                 error = "cannot write " + plan.report;
                             return written; },
        error);
}

} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch.h"
#include "NewFile.h"
#include "Platform.h"

#include "Plot.h"
#include "Resampling.h"
#include "Tags.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

namespace plenth::master
{
namespace fs = std::filesystem;

namespace
{
    constexpr double shortestSeconds = 0.4; // one gating block: anything shorter has no loudness

    /** Why a track of this length cannot be mastered, or nothing. */
    std::string tooShort (std::int64_t frames, double sampleRate)
    {
        const double seconds = (double) frames / sampleRate;
        if (seconds >= shortestSeconds)
            return {};
        char text[128];
        std::snprintf (text, sizeof text, "is %.2f s long; its loudness cannot be measured in less than %.1f s", seconds, shortestSeconds);
        return text;
    }

    /** Calls job (i) for every i below count, on up to jobs threads at once. */
    void runInParallel (int count, int jobs, const std::function<void (int)>& job)
    {
        std::atomic<int> next { 0 };
        const auto work = [&]
        {
            for (int i; (i = next++) < count;)
                job (i);
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < std::min (jobs, count); ++t)
            helpers.emplace_back (work);
        work();
        for (auto& helper : helpers)
            helper.join();
    }

    /** Passes reports on in input order, each as soon as those before it are done. */
    class InOrder
    {
    public:
        InOrder (const std::vector<FileReport>& reportsToPass, const std::function<void (const FileReport&)>& passOn)
            : reports (reportsToPass)
            , done (reportsToPass.size(), false)
            , finished (passOn)
        {
        }

        void finish (size_t index)
        {
            const std::scoped_lock lock (mutex);
            done[index] = true;
            while (next < done.size() && done[next])
                finished (reports[next++]);
        }

    private:
        std::mutex mutex;
        const std::vector<FileReport>& reports;
        std::vector<bool> done;
        size_t next = 0;
        const std::function<void (const FileReport&)>& finished;
    };

    /** One input on its way through the passes. */
    struct Track
    {
        Track (FileReport& fileReport, const PlannedFile& plannedFile)
            : report (fileReport)
            , planned (plannedFile)
        {
        }

        FileReport& report;
        const PlannedFile& planned;
        std::unique_ptr<SampleSource> source {};
        std::int64_t frames = 0;

        bool failed() const { return ! report.error.empty(); }
    };

    /** The shared parts of a run: the options, the screen and the reports. */
    class Run
    {
        /** Runs pass with a line on the board while it runs. */
        template <typename Pass>
        auto withProgress (const std::string& input, Pass&& pass)
        {
            const int line = board.add (fileNameOf (input));
            const auto outcome = pass ([&] (const char* stage, double fraction)
                                       { board.show (line, stage, fraction); });
            board.remove (line);
            return outcome;
        }

    public:
        Run (const Plan& p, const Options& o, RunFiles& files, ProgressBoard& b, const std::function<void (const FileReport&)>& finished)
            : plan (p)
            , options (o)
            , runFiles (files)
            , board (b)
            , result { std::vector<FileReport> (plan.files.size()), {}, plan.notAudio }
            , inOrder (result.files, finished)
        {
            for (size_t i = 0; i < plan.files.size(); ++i)
            {
                const auto& planned = plan.files[i];
                auto& report = result.files[i];
                report.input = planned.input;
                report.output = planned.output;
                report.format = planned.format.description();
                report.error = planned.refusal;
                report.skipped = planned.skip;
                tracks.emplace_back (report, planned);
            }
        }

        BatchReport analyzeEach()
        {
            runInParallel ((int) tracks.size(), jobsToRun (options),
                           [this] (int i)
                           {
                               auto& track = tracks[(size_t) i];
                               if (open (track))
                               {
                                   auto& report = track.report;
                                   Measuring measuring (track.source->sampleRate(), track.source->numChannels());
                                   const auto heard = withProgress (report.input, [&] (const Progress& progress)
                                                                    { return measure (*track.source, measuring, progress, report.error); });
                                   if (heard)
                                   {
                                       warnAboutDamage (report, heard->damagedSamples);
                                       warnAboutTheEnd (report, *track.source, heard->frames, "measured");
                                       report.before = measuring.result();
                                       std::vector<double>().swap (report.before.shortTerm);
                                       report.mastered = ! track.failed(); // --strict refuses damage
                                   }
                                   track.source.reset();
                               }
                               inOrder.finish ((size_t) i);
                           });
            return std::move (result);
        }

        BatchReport masterEachAlone()
        {
            runInParallel ((int) tracks.size(), jobsToRun (options),
                           [this] (int i)
                           {
                               auto& track = tracks[(size_t) i];
                               if (open (track))
                               {
                                   Engine engine;
                                   prepareFor (engine, *track.source);
                                   if (listenTo (track, engine))
                                   {
                                       // from the start again, restarted as a host restarts a plug-in
                                       prepareFor (engine, *track.source);
                                       write (track, engine, true);
                                   }
                               }
                               inOrder.finish ((size_t) i);
                           });
            return std::move (result);
        }

        BatchReport masterAsAlbum()
        {
            std::vector<size_t> all (tracks.size());
            std::iota (all.begin(), all.end(), size_t { 0 });
            result.albums.push_back (masterAlbum (all, jobsToRun (options)));
            return std::move (result);
        }

        /** Each folder's inputs an album, the albums options.jobs at a time, each album's
            tracks one after another. */
        BatchReport masterEachFolder()
        {
            std::vector<std::vector<size_t>> albums (plan.albums.size());
            for (size_t i = 0; i < tracks.size(); ++i)
                albums[(size_t) plan.files[i].album].push_back (i);
            std::erase_if (albums, [] (const auto& album)
                           { return album.empty(); }); // another shard's
            result.albums.resize (albums.size());
            runInParallel ((int) albums.size(), jobsToRun (options), [&] (int a)
                           {
                               auto& album = albums[(size_t) a];
                               result.albums[(size_t) a] = masterAlbum (album, 1);
                               result.albums[(size_t) a].folder = plan.albums[(size_t) plan.files[album.front()].album]; });
            return std::move (result);
        }

    private:
        /** The loudness of an album's tracks, from the blocks of the tracks it holds. */
        struct AlbumMeters
        {
            LoudnessMeter before, after;
            std::mutex afterMutex;
        };

        /** One listening pass over an album's tracks in order, as one programme, then each track
            mastered with what was learned of the whole, jobs at a time. */
        AlbumReport masterAlbum (const std::vector<size_t>& members, int jobs)
        {
            AlbumMeters meters;
            Engine album;
            double rate = 0.0;
            int channels = 0;
            for (const size_t i : members)
            {
                auto& track = tracks[i];
                if (! open (track))
                    continue;
                if (track.source->sampleRate() != rate || track.source->numChannels() != channels)
                {
                    // a compilation's next track at another rate or in mono is still the album
                    (rate == 0.0 ? prepareFor : continueFor) (album, *track.source);
                    rate = track.source->sampleRate();
                    channels = track.source->numChannels();
                }
                listenTo (track, album, &meters);
                track.source.reset(); // opened again for the second pass: no more open files than jobs
            }
            const Learned learned = album.learned(); // the album's whole

            runInParallel ((int) members.size(), jobs, [&] (int m)
                           {
                               const size_t i = members[(size_t) m];
                               auto& track = tracks[i];
                               if (! track.failed() && ! track.report.skipped && (track.source = openInput (track.report)) != nullptr)
                               {
                                   Engine engine;
                                   startAlbumTrack (engine, learned, options.settings, *track.source);
                                   write (track, engine, false, &meters);
                               }
                               inOrder.finish (i); });

            AlbumReport report;
            for (const size_t i : members)
                if (tracks[i].report.mastered)
                {
                    report.learnedGainDb = tracks[i].report.learnedGainDb;
                    ++report.tracks;
                }
            report.before = meters.before.integrated();
            report.after = meters.after.integrated();
            return report;
        }

        /** The input, at the rate asked for. */
        std::unique_ptr<SampleSource> openInput (FileReport& report) const
        {
            auto source = openAudioFile (report.input, report.error);
            return options.rate > 0 ? resampled (std::move (source), options.rate, report.error) : std::move (source);
        }

        bool open (Track& track)
        {
            auto& report = track.report;
            // an album's skipped tracks are still heard, for the album's loudness
            if (report.skipped && ! options.album)
                return false;
            if (! track.failed())
                track.source = openInput (report);
            if (! track.failed())
                if (const auto id = track.source->fileId())
                    runFiles.add (*id, "the input " + report.input);
            if (! track.failed())
                report.error = track.planned.format.refusesRate (track.source->sampleRate());
            // most formats know their length: a file too short is refused before it is played
            if (! track.failed())
                report.error = tooShort (track.source->expectedFrames(), track.source->sampleRate());
            return ! track.failed();
        }

        /** The first pass, with a line on the screen while it runs. */
        std::optional<Listening> listenTo (Track& track, Engine& engine, AlbumMeters* album = nullptr)
        {
            auto& report = track.report;
            Measuring before (track.source->sampleRate(), track.source->numChannels());
            const auto heard = withProgress (report.input, [&] (const Progress& progress)
                                             { return listen (*track.source, engine, options.settings, before, progress, report.error); });
            if (! heard)
                return std::nullopt;
            report.before = before.result();
            track.frames = heard->frames;

            warnAboutDamage (report, heard->damagedSamples);
            warnAboutTheEnd (report, *track.source, heard->frames, "mastered");
            if (! track.failed())
                report.error = tooShort (heard->frames, track.source->sampleRate());
            if (track.failed())
                return std::nullopt;
            if (album != nullptr)
                album->before.includeBlocksOf (before.loudness());
            return heard;
        }

        void warnAboutDamage (FileReport& report, std::int64_t damaged) const
        {
            if (damaged == 0)
                return;
            const std::string what = std::to_string (damaged) + (damaged == 1 ? " damaged sample" : " damaged samples")
                                     + " (not a number, infinite or beyond +24 dBFS)";
            if (options.strict)
                report.error = "has " + what + "; refused (--strict)";
            else
                report.warnings.push_back (what + " taken as silence");
        }

        /** A file that ends before its header says (a copy or a download cut short) is
            mastered as far as it goes, with a warning, or with --strict refused. */
        void warnAboutTheEnd (FileReport& report, const SampleSource& source, std::int64_t heard, const char* done) const
        {
            const auto stated = source.statedLength();
            std::string what;
            if (stated.frames && *stated.frames - heard > stated.uncertainFrames)
            {
                char text[160];
                std::snprintf (text, sizeof text, "ends %.1f s before its header says (%lld of %lld frames are missing): it was cut short",
                               (double) (*stated.frames - heard) / source.sampleRate(), (long long) (*stated.frames - heard), (long long) *stated.frames);
                what = text;
            }
            else if (stated.lastPageMissing)
                what = "ends without its last page: it was cut short";
            if (what.empty())
                return;
            if (options.strict)
                report.error = what + "; refused (--strict)";
            else
                report.warnings.push_back (what + "; " + done + " as far as it goes");
        }

        /** A lossy file's peaks are the decoder's: measured again from the file as written. */
        bool measureDecoded (const NewFile& file, const std::string& name, Measurement& after, std::string& error) const
        {
            auto decoded = openWrittenAudio (file, name, error);
            if (decoded == nullptr)
                return false;
            Measuring measuring (decoded->sampleRate(), decoded->numChannels());
            if (! measure (
                    *decoded, measuring, [] (const char*, double) {}, error))
                return false;
            const auto again = measuring.result();
            after.truePeak = again.truePeak;
            after.channelTruePeaks = again.channelTruePeaks;
            after.samplePeak = again.samplePeak;
            return true;
        }

        /** What the output keeps of its input besides the sound: tags and cover art. What it
            cannot keep is a warning; the master stands. */
        void addTags (NewFile& file, OutputFormat::Container container, const Tags& tags, bool onlyInfoChunk, FileReport& report) const
        {
            const auto lost = onlyInfoChunk ? lostInInfoChunk (tags) : writeTags (file, container, tags);
            if (lost.empty())
                return;
            std::string names;
            for (const auto& name : lost)
                names += (names.empty() ? "" : ", ") + name;
            report.warnings.push_back ("tags not kept in " + fileNameOf (report.output) + ": " + names);
        }

        /** The second pass into the output file, made where it goes and placed when whole, and the plot. */
        void write (Track& track, Engine& engine, bool learn, AlbumMeters* album = nullptr)
        {
            auto& report = track.report;
            const double rate = track.source->sampleRate();
            const int channels = track.source->numChannels();
            const auto& format = track.planned.format;
            Measuring after (rate, channels);
            Measurement measured;
            std::error_code ec;
            if (const auto folder = pathOf (report.output).parent_path(); ! folder.empty() && ! fs::is_directory (folder, ec))
                fs::create_directories (folder, ec);
            const auto bext = options.tags ? readBroadcastChunk (report.input) : std::nullopt;
            const auto tags = options.tags ? readTags (report.input) : Tags {};
            const bool wrote = withProgress (report.input, [&] (const Progress& progress)
                                             { return writeNewFile (
                                                   report.output, options.force, runFiles, "the master of " + report.input, [&] (NewFile& file)
                                                   {
                                                         auto writer = AudioWriter::create (file, report.output, rate, channels, track.frames, format, bext ? &*bext : nullptr, report.error);
                                                         // TagLib cannot open RF64: its INFO chunk is written with the samples
                                                         const bool onlyInfoChunk = writer != nullptr && writer->isRf64();
                                                         if (onlyInfoChunk)
                                                             writer->addInfoWords (infoChunkWords (tags));
                                                         const bool done = writer != nullptr
                                                                && masterInto (*track.source, track.frames, engine, options.settings, learn, *writer, after,
                                                                               progress, report.error)
                                                                && writer->close (report.error);
                                                         measured = after.result();
                                                         if (! done || (format.isLossy() && ! measureDecoded (file, report.output, measured, report.error)))
                                                             return false;
                                                         addTags (file, format.container, tags, onlyInfoChunk, report);
                                                         return true; },
                                                   report.error); });
            track.source.reset(); // done with the input: no more open files than jobs
            if (! wrote)
                return;
            report.after = measured;
            report.learnedGainDb = engine.makeUpGainDb();
            if (album != nullptr)
            {
                const std::scoped_lock lock (album->afterMutex);
                album->after.includeBlocksOf (after.loudness());
            }
            report.mastered = drawPlot (track);
            // only the plot needs the loudness over time; a catalogue's reports stay small
            for (auto* m : { &report.before, &report.after })
                std::vector<double>().swap (m->shortTerm);
        }

        bool drawPlot (Track& track)
        {
            if (track.planned.plot.empty())
                return true;
            // JUCE's fonts and images are shared: one plot at a time
            static std::mutex drawing;
            const std::scoped_lock lock (drawing);
            const auto& seed = seeds()[(size_t) options.settings.seed];
            const auto picture = plot::draw (fileNameOf (track.report.input) + "  ·  " + seed.name, track.report.before,
                                             track.report.after, options.settings.targetLufs(), 20.0 * std::log10 ((double) options.settings.ceiling));
            return plot::writePng (track.planned.plot, picture, options.force, runFiles, "the plot of " + track.report.input, track.report.error);
        }

        const Plan& plan;
        const Options& options;
        RunFiles& runFiles;
        ProgressBoard& board;
        BatchReport result;
        std::vector<Track> tracks;
        InOrder inOrder;
    };
} // namespace

BatchReport runPlan (const Plan& plan, const Options& options, RunFiles& runFiles, ProgressBoard& board,
                     const std::function<void (const FileReport&)>& finished)
{
    Run run (plan, options, runFiles, board, finished);
    if (options.analyze)
        return run.analyzeEach();
    if (options.albumPerFolder)
        return run.masterEachFolder();
    return options.album ? run.masterAsAlbum() : run.masterEachAlone();
}

} // namespace plenth::master

// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Plan.h"
#include "EarlierReport.h"
#include "NewFile.h"
#include "Platform.h"

#include <sndfile.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>

namespace plenth::master
{
namespace fs = std::filesystem;

namespace
{
    int formatOf (const std::string& path)
    {
        std::string error;
        const auto input = openInput (pathOf (path), error);
        if (! input)
            return 0;
        SF_INFO info {};
        SNDFILE* file = sf_open_fd (input->descriptor, SFM_READ, &info, SF_TRUE);
        if (file == nullptr)
            return 0;
        sf_close (file);
        return info.format;
    }

    /** Files a walk passes over without counting: hidden ones (a run's unfinished outputs
        among them) and, unless they are asked for, masters this program wrote beside their
        inputs. */
    bool isOurs (const fs::path& file, bool withMasters)
    {
        const std::string name = textOf (file.filename());
        return name.front() == '.' || (! withMasters && name.find (".plenth-") != std::string::npos);
    }

    void walk (const fs::path& folder, bool withMasters, FoundInputs& found)
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (auto entry = fs::recursive_directory_iterator (folder, fs::directory_options::skip_permission_denied, ec);
             ! ec && entry != fs::recursive_directory_iterator(); entry.increment (ec))
            if (entry->is_regular_file (ec) && ! isOurs (entry->path(), withMasters))
                files.push_back (entry->path());
        std::sort (files.begin(), files.end());
        for (const auto& file : files)
        {
            const int format = formatOf (textOf (file));
            if (format == 0)
                ++found.notAudio;
            else
                found.inputs.push_back ({ textOf (file), textOf (file.parent_path().lexically_relative (folder).lexically_normal()), format, {} });
        }
    }

    std::string outputPathFor (const FoundInput& input, const OutputFormat& format, const Options& options)
    {
        const fs::path in = pathOf (input.path);
        fs::path folder = in.parent_path();
        if (! options.outputFolder.empty())
        {
            folder = pathOf (options.outputFolder);
            if (! input.folderInTree.empty() && input.folderInTree != ".")
                folder /= pathOf (input.folderInTree);
        }
        return textOf (folder / pathOf (textOf (in.stem()) + ".plenth-" + seedOptionName (options.settings.seed) + "." + format.extension()));
    }

    std::string plotPathFor (const std::string& input, const Options& options, size_t inputs)
    {
        if (options.plotPath.empty() || inputs == 1)
            return options.plotPath;
        const fs::path plot = pathOf (options.plotPath);
        return textOf (plot.parent_path() / pathOf (textOf (plot.stem()) + "-" + textOf (pathOf (input).stem()) + textOf (plot.extension())));
    }

    /** Where a path leads once the folders it names exist: absolute, each link followed as the
        system follows it (a dangling one too: a folder made through it is made where it points),
        `..` taken after the links, the parts that do not exist yet as they are written. */
    fs::path whereItLeads (const fs::path& path)
    {
        std::error_code ec;
        const auto absolute = fs::absolute (path, ec);
        if (ec)
            return path.lexically_normal();
        fs::path at = absolute.root_path();
        const auto relative = absolute.relative_path();
        std::deque<fs::path> parts (relative.begin(), relative.end());
        for (int links = 0; ! parts.empty();)
        {
            const auto part = parts.front();
            parts.pop_front();
            if (part.empty() || part == ".")
                continue;
            if (part == "..")
            {
                at = at.parent_path();
                continue;
            }
            const auto next = at / part;
            if (fs::is_symlink (next, ec) && ++links <= 40)
                if (const auto target = fs::read_symlink (next, ec); ! ec)
                {
                    const auto within = target.relative_path();
                    parts.insert (parts.begin(), within.begin(), within.end());
                    if (target.is_absolute())
                        at = target.root_path();
                    continue;
                }
            at = next;
        }
        return at;
    }

    /** The paths a run reads and writes, by where they lead and by the file they name, to
        find two that are one file. */
    class Claims
    {
    public:
        explicit Claims (const Disk& d)
            : disk (d)
        {
        }

        /** Whether what (a master, plot or report) may be written to path; if not, the run's
            refusal, naming both paths. */
        bool write (const std::string& path, const std::string& what, std::string& refusal)
        {
            for (const auto& key : keysOf (path))
                if (const auto found = claimed.find (key); found != claimed.end())
                {
                    refusal = inTheWay (what, path, found->second);
                    return false;
                }
            claim (path, what + " " + path);
            return true;
        }

        void read (const std::string& input) { claim (input, "the input " + input); }

    private:
        std::vector<std::string> keysOf (const std::string& path) const
        {
            std::vector<std::string> keys { "at " + disk.place (path) };
            if (const auto file = disk.file (path))
                keys.push_back ("file " + std::to_string (file->volume) + ":" + std::to_string (file->number));
            return keys;
        }

        void claim (const std::string& path, const std::string& what)
        {
            for (const auto& key : keysOf (path))
                claimed.emplace (key, what);
        }

        const Disk& disk;
        std::map<std::string, std::string> claimed;
    };

    /** Which of count equal shares, in order, the index-th of count things belongs to (0-based). */
    int shareOf (size_t index, size_t things, int shares) { return (int) (index * (size_t) shares / things); }

    /** The files of the shard asked for: the I-th of N equal shares of every planned input
        sorted by path, or with --album-per-folder of their folders sorted by path, so that
        every machine given the same command takes the same files. */
    void keepTheShard (Plan& plan, const Options& options)
    {
        plan.inputsInAllShards = (int) plan.files.size();
        if (options.shard.count == 0 || plan.files.empty())
            return;
        std::vector<std::string> keys;
        for (const auto& file : plan.files)
            keys.push_back (options.albumPerFolder ? plan.albums[(size_t) file.album] : file.input);
        std::vector<std::string> sorted (keys);
        std::sort (sorted.begin(), sorted.end());
        sorted.erase (std::unique (sorted.begin(), sorted.end()), sorted.end());
        std::vector<PlannedFile> kept;
        for (size_t i = 0; i < plan.files.size(); ++i)
        {
            const auto place = (size_t) (std::lower_bound (sorted.begin(), sorted.end(), keys[i]) - sorted.begin());
            if (shareOf (place, sorted.size(), options.shard.count) == options.shard.index - 1)
                kept.push_back (std::move (plan.files[i]));
        }
        plan.files = std::move (kept);
    }

    std::string folderOf (const std::string& path)
    {
        const auto folder = pathOf (path).parent_path();
        return folder.empty() ? std::string (".") : textOf (folder);
    }

    /** Each input's album with --album-per-folder: the folder it lies in. */
    void groupByFolder (Plan& plan)
    {
        std::map<std::string, int> albums;
        for (auto& file : plan.files)
        {
            const auto folder = folderOf (file.input);
            const auto [it, added] = albums.emplace (folder, (int) plan.albums.size());
            if (added)
                plan.albums.push_back (folder);
            file.album = it->second;
        }
    }

    void refuse (Plan& plan, const std::string& why, int exit)
    {
        plan.refusal = why;
        plan.refusalExit = exit;
    }

    /** Whether an output that exists at path may be replaced, is passed over or refuses. */
    void planOutput (PlannedFile& file, const std::string& path, const Options& options, const Disk& disk)
    {
        const auto there = disk.kind (path);
        if (! file.refusal.empty() || file.skip || there == FileKind::missing)
            return;
        if (options.skipExisting && path == file.output)
            file.skip = true;
        else if (! options.force)
            file.refusal = existsAlready (path);
        else if (there != FileKind::file)
            file.refusal = notAFile (path, there);
    }

    void planReport (Plan& plan, const Options& options, const Disk& disk)
    {
        const auto there = disk.kind (plan.report);
        plan.keepReport = there != FileKind::missing;
        if (! plan.keepReport)
            return;
        if (options.force && there != FileKind::file)
            refuse (plan, notAFile (plan.report, there), 1);
        else if (options.skipExisting && (there != FileKind::file || ! disk.isReport (plan.report)))
            refuse (plan, plan.report + " exists and is not a report of plenth-master's: --skip-existing adds only to one", 1);
        else if (! options.force && ! options.skipExisting)
            refuse (plan, existsAlready (plan.report), 1);
        plan.mergeReport = options.skipExisting;
    }
} // namespace

Disk realDisk()
{
    return { [] (const std::string& path)
             { return kindOf (pathOf (path), false); },
             [] (const std::string& path)
             { return comparableName (textOf (whereItLeads (pathOf (path)))); },
             [] (const std::string& path)
             { return fileIdOf (pathOf (path)); },
             [] (const std::string& path)
             { return earlierReport (path).has_value(); } };
}

FoundInputs findInputs (const std::vector<std::string>& inputs, bool withMasters)
{
    FoundInputs found;
    for (const auto& input : inputs)
    {
        const auto kind = kindOf (pathOf (input), true);
        if (kind == FileKind::folder)
            walk (pathOf (input), withMasters, found);
        else if (kind == FileKind::file || kind == FileKind::missing)
            found.inputs.push_back ({ input, {}, formatOf (input), {} });
        else
            found.inputs.push_back ({ input, {}, 0, "is " + kindWords (kind) + ", not an audio file" });
    }
    return found;
}

Plan planRun (const Options& options, const FoundInputs& found, const Disk& disk)
{
    Plan plan;
    plan.notAudio = found.notAudio;
    plan.force = options.force;
    plan.report = options.jsonPath;

    Claims claims (disk);
    for (const auto& input : found.inputs)
        claims.read (input.path);

    std::set<std::string> folders;
    if (! options.outputFolder.empty())
        folders.insert (options.outputFolder);
    for (const auto& input : found.inputs)
    {
        PlannedFile file;
        file.input = input.path;
        file.refusal = input.refusal;
        if (! options.analyze)
        {
            file.format = chooseFormat (options.format, input.format);
            file.output = outputPathFor (input, file.format, options);
            file.plot = plotPathFor (input.path, options, found.inputs.size());
        }
        const auto of = " of " + input.path;
        for (const auto& [path, what] : { std::pair { file.output, "the master" + of }, std::pair { file.plot, "the plot" + of } })
        {
            if (path.empty())
                continue;
            if (! claims.write (path, what, plan.refusal))
            {
                plan.refusalExit = 2;
                return plan;
            }
            planOutput (file, path, options, disk);
        }
        if (! file.plot.empty())
            folders.insert (folderOf (file.plot));
        plan.files.push_back (std::move (file));
    }

    if (! plan.report.empty() && plan.report != "-")
    {
        if (! claims.write (plan.report, "the report", plan.refusal))
        {
            plan.refusalExit = 2;
            return plan;
        }
        planReport (plan, options, disk);
        folders.insert (folderOf (plan.report));
    }
    plan.folders.assign (folders.begin(), folders.end());
    if (options.albumPerFolder)
        groupByFolder (plan);
    keepTheShard (plan, options);
    return plan;
}

} // namespace plenth::master

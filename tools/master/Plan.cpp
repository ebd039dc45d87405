// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Plan.h"
#include "Platform.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace plenth::master
{
namespace fs = std::filesystem;

namespace
{
    int formatOf (const std::string& path)
    {
        SF_INFO info {};
        SNDFILE* file = openSoundFile (pathOf (path), SFM_READ, &info);
        if (file == nullptr)
            return 0;
        sf_close (file);
        return info.format;
    }

    /** Files a walk passes over without counting: hidden ones (a run's unfinished outputs
        among them) and masters this program wrote beside their inputs. */
    bool isOurs (const fs::path& file)
    {
        const std::string name = textOf (file.filename());
        return name.front() == '.' || name.find (".plenth-") != std::string::npos;
    }

    void walk (const fs::path& folder, FoundInputs& found)
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (auto entry = fs::recursive_directory_iterator (folder, fs::directory_options::skip_permission_denied, ec);
             ! ec && entry != fs::recursive_directory_iterator(); entry.increment (ec))
            if (entry->is_regular_file (ec) && ! isOurs (entry->path()))
                files.push_back (entry->path());
        std::sort (files.begin(), files.end());
        for (const auto& file : files)
        {
            const int format = formatOf (textOf (file));
            if (format == 0)
                ++found.notAudio;
            else
                found.inputs.push_back ({ textOf (file), textOf (file.parent_path().lexically_relative (folder).lexically_normal()), format });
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

} // namespace

Disk realDisk()
{
    return { [] (const std::string& path)
             {
                 std::error_code ec;
                 return fs::exists (pathOf (path), ec);
             },
             [] (const std::string& path)
             {
                 if (const auto identity = fileIdentity (pathOf (path)))
                     return *identity;
                 std::error_code ec;
                 const auto resolved = fs::weakly_canonical (fs::absolute (pathOf (path), ec), ec);
                 return textOf (ec ? pathOf (path).lexically_normal() : resolved);
             } };
}

FoundInputs findInputs (const std::vector<std::string>& inputs)
{
    FoundInputs found;
    for (const auto& input : inputs)
    {
        std::error_code ec;
        if (fs::is_directory (pathOf (input), ec))
            walk (pathOf (input), found);
        else
            found.inputs.push_back ({ input, {}, formatOf (input) });
    }
    return found;
}

namespace
{
    /** The paths a run reads and writes, by what they are, to find two that are one file. */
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
            const auto [it, added] = claimed.emplace (disk.identity (path), Claim { path, what });
            if (! added)
                refusal = what + " " + path + " would replace " + it->second.what + " " + it->second.path;
            return added;
        }

        void read (const std::string& input) { claimed.emplace (disk.identity (input), Claim { input, "the input" }); }

    private:
        struct Claim
        {
            std::string path, what;
        };
        const Disk& disk;
        std::map<std::string, Claim> claimed;
    };
} // namespace

Plan planRun (const Options& options, const FoundInputs& found, const Disk& disk)
{
    Plan plan;
    plan.notAudio = found.notAudio;
    plan.force = options.force;
    plan.report = options.jsonPath;

    Claims claims (disk);
    for (const auto& input : found.inputs)
        claims.read (input.path);

    for (const auto& input : found.inputs)
    {
        PlannedFile file;
        file.input = input.path;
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
                return plan;
            if (! file.refusal.empty() || file.skip)
                continue;
            if (disk.exists (path) && options.skipExisting && path == file.output)
                file.skip = true;
            else if (disk.exists (path) && ! options.force)
                file.refusal = path + " exists; use --force to replace it";
        }
        plan.files.push_back (std::move (file));
    }

    if (! plan.report.empty() && plan.report != "-")
    {
        if (! claims.write (plan.report, "the report", plan.refusal))
            return plan;
        plan.keepReport = disk.exists (plan.report);
        if (plan.keepReport && ! options.force && ! options.skipExisting)
            plan.refusal = plan.report + " exists; use --force to replace it";
    }
    return plan;
}

} // namespace plenth::master

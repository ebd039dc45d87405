// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Plan.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace plenth::master
{
namespace fs = std::filesystem;

namespace
{
    int formatOf (const std::string& path)
    {
        SF_INFO info {};
        SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
        if (file == nullptr)
            return 0;
        sf_close (file);
        return info.format;
    }

    /** Files a walk passes over without counting: hidden ones (a run's unfinished outputs
        among them) and masters this program wrote beside their inputs. */
    bool isOurs (const fs::path& file)
    {
        const std::string name = file.filename().string();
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
            const int format = formatOf (file.string());
            if (format == 0)
                ++found.notAudio;
            else
                found.inputs.push_back ({ file.string(), file.parent_path().lexically_relative (folder).lexically_normal().string(), format });
        }
    }

    std::string outputPathFor (const FoundInput& input, const OutputFormat& format, const Options& options)
    {
        const fs::path in (input.path);
        fs::path folder = in.parent_path();
        if (! options.outputFolder.empty())
        {
            folder = options.outputFolder;
            if (! input.folderInTree.empty() && input.folderInTree != ".")
                folder /= input.folderInTree;
        }
        return (folder / (in.stem().string() + ".plenth-" + seedOptionName (options.settings.seed) + "." + format.extension())).string();
    }

    std::string plotPathFor (const std::string& input, const Options& options, size_t inputs)
    {
        if (options.plotPath.empty() || inputs == 1)
            return options.plotPath;
        const fs::path plot (options.plotPath);
        return (plot.parent_path() / (plot.stem().string() + "-" + fs::path (input).stem().string() + plot.extension().string())).string();
    }

    /** The same file, however its path is written. */
    std::string normalised (const std::string& path)
    {
        std::error_code ec;
        const auto absolute = fs::absolute (path, ec);
        return (ec ? fs::path (path) : absolute).lexically_normal().string();
    }
} // namespace

FoundInputs findInputs (const std::vector<std::string>& inputs)
{
    FoundInputs found;
    for (const auto& input : inputs)
    {
        std::error_code ec;
        if (fs::is_directory (input, ec))
            walk (input, found);
        else
            found.inputs.push_back ({ input, {}, formatOf (input) });
    }
    return found;
}

Plan planRun (const Options& options, const FoundInputs& found, const std::function<bool (const std::string&)>& exists)
{
    Plan plan;
    plan.notAudio = found.notAudio;
    // Two jobs must never write the same file: a second input with the same output or plot as
    // an earlier one is refused.
    std::set<std::string> written;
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
        for (const auto& path : { file.output, file.plot })
        {
            if (path.empty() || ! file.refusal.empty() || file.skip)
                continue;
            const auto where = normalised (path);
            if (! written.insert (where).second)
                file.refusal = "its output " + path + " is another input's as well";
            else if (where == normalised (input.path))
                file.refusal = "the output " + path + " would overwrite the input";
            else if (exists (path) && options.skipExisting && path == file.output)
                file.skip = true;
            else if (exists (path) && ! options.force)
                file.refusal = path + " exists; use --force to replace it";
        }
        plan.files.push_back (std::move (file));
    }
    return plan;
}

} // namespace plenth::master

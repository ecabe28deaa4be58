#include "cli/farm/farm_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#include "platform/command_errors.h"
#include "cli/farm/farm_status.h"
#include "cli/farm/scene_copy.h"
#include "frames/frame_renderer.h"
#include "frames/frame_shard.h"
#include "platform/input_error.h"
#include "frames/module_locator.h"
#include "frames/render_output.h"
#include "cli/farm/script_values.h"
#include "cli/farm/shell_word.h"
#include "cli/farm/slurm_script.h"
#include "cli/farm/slurm_client.h"
#include "cli/plural.h"
#include "platform/whole_file.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// Without --shards, a shard is about this many frames: a few per worker of a task.
constexpr long framesPerDefaultShard = 16;

std::string absolutePath(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

void checkOption(const std::string& option, const std::string& value, const ValueProblem& problem) {
    if (problem) throw platform::InputError(option + " " + shownValue(value) + ": " + *problem);
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// For --missing the farm is the one already in the folder; everything that
// decides the shards comes from its manifest.
FarmManifest previousFarm(const FarmOptions& o) {
    if (o.shards != 0 || !o.frames.empty() || o.depth != 0 || !o.format.empty())
        throw platform::InputError("--missing: the frames, shards, depth and format come from " + manifestPath(o.outDir) +
                         "; leave out --shards, --frames, --depth and --format");
    FarmManifest previous = readManifest(o.outDir);
    if (!sameFile(previous.scene, o.scenePath))
        throw platform::InputError("--missing: the frames in " + o.outDir + " are of " + previous.scene + ", not of " +
                         o.scenePath);
    // A shard rendered by two tasks at once would have both write its frames.
    const std::vector<std::string> active = activeTasks(previous.submittedJobs);
    if (!active.empty()) {
        constexpr std::size_t named = 5;
        std::string list, jobs;
        for (std::size_t i = 0; i < std::min(active.size(), named); ++i) list += (i ? ", " : "") + active[i];
        if (active.size() > named) list += " and " + std::to_string(active.size() - named) + " more";
        for (const std::string& job : previous.submittedJobs) jobs += " " + job;
        throw platform::InputError("--missing: tasks of this farm are still queued or running (" + list +
                         "); wait for them, or cancel them with: scancel" + jobs);
    }
    return previous;
}

int farmSlurm(const FarmOptions& o) {
    // The options are checked first: they are the cheapest mistakes to report.
    scene::FrameRange framesOption;
    if (!o.frames.empty()) framesOption = scene::parseFrameRange(o.frames);
    frames::checkShardable(o.format, "farm");
    if (!o.partition.empty()) checkOption("--partition", o.partition, partitionProblem(o.partition));
    if (!o.time.empty()) checkOption("--time", o.time, timeLimitProblem(o.time));
    const std::optional<FarmManifest> previous = o.missing ? std::optional(previousFarm(o)) : std::nullopt;

    FarmManifest m;
    if (previous) m = *previous;
    m.scene = absolutePath(o.scenePath);
    // A rerun renders the copy the first run made, as long as it is still that copy.
    if (previous) checkSceneCopy(o.outDir, m.copiedFiles);
    const std::string plugin = !o.plugin.empty() || !previous ? o.plugin : m.plugin;
    const std::string rendered = previous ? (fs::path(o.outDir) / m.sceneCopy).string() : m.scene;

    // The whole scene is checked against the module here, not in a hundred tasks later.
    frames::RenderJob job = frames::jobForScene(rendered, previous ? m.depth : o.depth, absolutePath(o.outDir), plugin);
    const scene::Scene scene = job.scene();
    job.fileType = frames::frameFileType(scene.depth, previous ? m.format : o.format);
    frames::FrameRenderer{job};

    const std::string extension =
        job.fileType == frames::FrameFileType::Png8 || job.fileType == frames::FrameFileType::Png16 ? "png" : "exr";
    if (!previous) {
        if (!o.frames.empty()) scene::requireWithin(framesOption, scene.frames);
        m.frames = o.frames.empty() ? scene.frames : framesOption;
        m.shards = o.shards != 0 ? o.shards : (m.frames.count() + framesPerDefaultShard - 1) / framesPerDefaultShard;
        m.name = scene.name;
        m.extension = extension;
        m.depth = scene.depth;
        m.format = extension;
        m.fps = scene.fps;
        m.sceneCopy = (fs::path(sceneCopyFolder("")) / fs::path(m.scene).filename()).string();
    } else {
        // The scene may have changed since: the tasks would refuse frames it
        // no longer has, and frames of another type would never count as done.
        const std::string manifest = manifestPath(o.outDir);
        scene::requireWithin(m.frames, scene.frames, manifest + ": frames");
        if (extension != m.extension)
            throw platform::InputError(manifest + ": extension: the farm's frames are ." + m.extension +
                                       " files, but the scene now renders ." + extension +
                                       " ones; render it as a new farm in another folder");
    }
    const long framesPerShard = (m.frames.count() + m.shards - 1) / m.shards;

    SlurmJob slurm;
    slurm.outDir = job.outDir;
    slurm.scenePath = absolutePath((fs::path(o.outDir) / m.sceneCopy).string());
    slurm.command = frames::commandExecutable();
    if (slurm.command.empty()) throw platform::RenderFailure("cannot find this command's own executable for the job script");
    slurm.modulePath = m.plugin = absolutePath(job.modulePath);
    // A rerun asks for what the first run asked, unless told otherwise.
    if (o.cpus != 0) m.cpus = o.cpus;
    else if (!previous) m.cpus = static_cast<int>(std::min<long>(framesPerShard, maxTaskCpus));
    if (!o.partition.empty() || !previous) m.partition = o.partition;
    if (!o.time.empty() || !previous) m.time = o.time;
    slurm.resources = taskResources(scene, m.cpus);
    slurm.manifest = m;
    // The paths are checked as the script holds them, absolute, before anything is written.
    const std::string scriptText = slurmScript(slurm);

    frames::prepareOutputFolder(o.outDir);
    std::error_code ec;
    fs::create_directories(slurmLogFolder(o.outDir), ec);
    if (ec) throw platform::InputError(slurmLogFolder(o.outDir) + ": cannot create it: " + ec.message());

    std::string array;
    if (previous) {
        const FarmStatus status = farmStatus(o.outDir, m);
        if (status.missing.empty()) {
            std::cout << "all " << plural(m.frames.count(), "frame") << " of " << o.scenePath << " are in "
                      << o.outDir << "/; nothing to submit" << std::endl;
            return 0;
        }
        array = runList(status.missingShards);
    } else {
        const SceneCopy copy = copyScene(m.scene, o.outDir);
        m.sceneCopy = copy.scene;
        m.copiedFiles = copy.files;
        std::cout << "copied " << o.scenePath << " and " << plural(static_cast<long>(copy.files.size()) - 1, "file")
                  << " it names to " << sceneCopyFolder(o.outDir) << "/; the tasks render the copy" << std::endl;
        for (const std::string& family : copy.fontFamilies)
            std::cout << "note: the font family \"" << family << "\" is not copied; every node needs it installed"
                      << std::endl;
    }
    const std::string script = slurmScriptPath(o.outDir);
    platform::replaceFile(script, scriptText, 0755);
    writeManifest(o.outDir, m);

    const std::string tasks = array.empty() ? scene::FrameRange{0, m.shards - 1}.text() : array;
    std::cout << "wrote " << script << ": frames " << m.frames.text() << " of " << o.scenePath << " in "
              << plural(m.shards, "shard") << " of up to " << plural(framesPerShard, "frame") << ", "
              << plural(slurm.resources.cpus, "CPU") << " and " << slurm.resources.memoryMiB << " MiB per task"
              << std::endl;
    if (o.dryRun) {
        std::cout << "not submitted (--dry-run); submit it with: sbatch "
                  << (array.empty() ? "" : "--array=" + array + " ") << shellWord(script) << std::endl;
        return 0;
    }
    const std::string id = submitToSlurm(script, array);
    m.submittedJobs.push_back(id);
    writeManifest(o.outDir, m);
    std::cout << "submitted job " << id << " (shards " << tasks << "); follow it with: knotwisp farm status "
              << shellWord(o.outDir) << std::endl;
    return 0;
}

int farmStatusReport(const FarmOptions& o) {
    const FarmManifest manifest = readManifest(o.statusDir);
    const FarmStatus status = farmStatus(o.statusDir, manifest);
    std::cout << statusReport(o.statusDir, manifest, status, schedulerStates(manifest.submittedJobs)) << std::flush;
    return status.missing.empty() ? 0 : 1;
}

}  // namespace

FarmCommands addFarmCommand(CLI::App& app, FarmOptions& o) {
    CLI::App* farm = app.add_subcommand("farm", "Render a sequence on a cluster scheduler, one shard per task");
    farm->require_subcommand(1);

    FarmCommands commands;
    CLI::App* slurm = commands.slurm = farm->add_subcommand(
        "slurm", "Write a Slurm job-array script rendering the scene in shards, and submit it with sbatch");
    slurm->add_option("scene", o.scenePath, "The scene file (JSON)")->required();
    slurm->add_option("-o,--output", o.outDir, "The folder for the frames, the job script and its manifest; "
                                               "on a file system every task can write to")
        ->required();
    slurm->add_option("--shards", o.shards, "Array tasks, each rendering an equal part of the frames "
                                            "(default: one per 16 frames)")
        ->check(CLI::Range(1L, frames::maxShardCount));
    slurm->add_option("--cpus", o.cpus, "CPUs per task, one worker process each (default: up to " +
                                            std::to_string(maxTaskCpus) + ", one per frame of a shard)")
        ->check(CLI::Range(1, maxCpusPerTask));
    slurm->add_option("--frames", o.frames, "Render only frame A, or frames A to B (A-B)");
    slurm->add_option("--depth", o.depth, "Bits per channel, overriding the scene's")
        ->check(CLI::IsMember({8, 16, 32}));
    slurm->add_option("--format", o.format, "png, or exr (32-bit only); default: PNG, or EXR at 32 bits");
    slurm->add_option("--partition", o.partition, "The Slurm partition (default: the cluster's)");
    slurm->add_option("--time", o.time, "The time limit of each task, e.g. 2:00:00 (default: the partition's)");
    frames::addPluginOption(*slurm, o.plugin);
    slurm->add_flag("--dry-run", o.dryRun, "Only write the script and manifest; submit nothing");
    slurm->add_flag("--missing", o.missing, "Submit only the shards whose frames are not all in the folder yet");

    commands.status = farm->add_subcommand("status", "Report which frames of a farm render are in its folder");
    commands.status->add_option("folder", o.statusDir, "The farm's output folder")->required();
    return commands;
}

int runFarm(const FarmCommands& commands, const FarmOptions& options) {
    return platform::reportingErrors([&] { return *commands.slurm ? farmSlurm(options) : farmStatusReport(options); });
}

}  // namespace cli

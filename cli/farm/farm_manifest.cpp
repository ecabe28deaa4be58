#include "cli/farm/farm_manifest.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/farm/farm_resources.h"
#include "cli/farm/file_checksum.h"
#include "cli/farm/script_values.h"
#include "cli/farm/slurm_fields.h"
#include "frames/frame_shard.h"
#include "frames/render_job.h"
#include "platform/input_error.h"
#include "platform/whole_file.h"
#include "scene/scene.h"
#include "scene/scene_json.h"

namespace cli {

namespace {

constexpr int manifestVersion = 2;

// A manifest is a few hundred bytes and a job id per submission.
constexpr std::uintmax_t maxManifestBytes = 1 << 20;

// A string field that `rule` allows (or, when `mayBeEmpty`, an empty one: the default).
std::string checkedString(const scene::Field& field, ValueProblem (*rule)(std::string_view),
                          bool mayBeEmpty = false) {
    std::string value = field.string();
    if (mayBeEmpty && value.empty()) return value;
    if (const ValueProblem problem = rule(value)) field.fail(scene::shown(field.json()) + ": " + *problem);
    return value;
}

}  // namespace

std::string FarmManifest::frameFile(long frame) const {
    return frames::frameFileName(name, frame, extension == "exr" ? frames::FrameFileType::ExrHalf : frames::FrameFileType::Png8);
}

std::string manifestPath(const std::string& dir) {
    return (std::filesystem::path(dir) / "knotwisp-farm.json").string();
}

void writeManifest(const std::string& dir, const FarmManifest& m) {
    scene::Json copied = scene::Json::array();
    for (const CopiedFile& file : m.copiedFiles) copied.push_back({{"path", file.path}, {"sha256", file.sha256}});
    const scene::Json json{{"knotwisp farm", manifestVersion},
                    {"scene", m.scene},
                    {"sceneCopy", m.sceneCopy},
                    {"copiedFiles", copied},
                    {"fps", m.fps},
                    {"name", m.name},
                    {"extension", m.extension},
                    {"frames", {m.frames.first, m.frames.last}},
                    {"shards", m.shards},
                    {"depth", m.depth},
                    {"format", m.format},
                    {"plugin", m.plugin},
                    {"cpus", m.cpus},
                    {"partition", m.partition},
                    {"time", m.time},
                    {"submittedJobs", m.submittedJobs}};
    platform::replaceFile(manifestPath(dir), json.dump(2) + "\n");
}

FarmManifest readManifest(const std::string& dir) {
    const std::string path = manifestPath(dir);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw platform::InputError(dir + ": not a farm's output folder (there is no " +
                         std::filesystem::path(path).filename().string() +
                         "); start one with: knotwisp farm slurm SCENE -o " + dir);
    // Read only what a manifest can be: the folder is shared, and anything could be put there.
    if (!std::filesystem::is_regular_file(path, ec))
        throw platform::InputError(path + ": not a farm manifest knotwisp can use: not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxManifestBytes)
        throw platform::InputError(path + ": not a farm manifest knotwisp can use: " + std::to_string(size) +
                                   " bytes, more than a manifest holds (at most " +
                                   std::to_string(maxManifestBytes) + ")");
    return parseManifest(platform::readWholeFile(path, "the farm's manifest"), path);
}

FarmManifest parseManifest(const std::string& text, const std::string& path) {
    const scene::Json json = scene::parseJson(text, path);
    const scene::Field root(json, path, scene::JsonPath());
    if (!json.is_object()) root.expected("an object, a farm's manifest");
    const scene::Field version = root["knotwisp farm"];
    if (!version.json().is_number_integer() || version.json().get<long>() != manifestVersion)
        version.fail(scene::shown(version.json()) + ": written by another version of knotwisp; submit the farm again");
    root.requireObject({"knotwisp farm", "scene", "sceneCopy", "copiedFiles", "fps", "name", "extension", "frames",
                        "shards", "depth", "format", "plugin", "cpus", "partition", "time", "submittedJobs"});

    FarmManifest m;
    m.scene = checkedString(root["scene"], scriptPathProblem);
    m.sceneCopy = checkedString(root["sceneCopy"], copiedPathProblem);
    const scene::Field copied = root["copiedFiles"];
    if (!copied.json().is_array() || copied.size() == 0) copied.expected("a list of the files copied, the scene first");
    for (std::size_t i = 0; i < copied.size(); ++i) {
        const scene::Field file = copied[i];
        file.requireObject({"path", "sha256"});
        CopiedFile c{checkedString(file["path"], copiedPathProblem), file["sha256"].string()};
        if (!isSha256(c.sha256)) file["sha256"].fail(scene::shown(file["sha256"].json()) + ": not a SHA-256 (64 hex digits)");
        m.copiedFiles.push_back(std::move(c));
    }
    if (m.copiedFiles.front().path != m.sceneCopy)
        copied[0]["path"].fail(scene::shown(copied[0]["path"].json()) + ": the first file copied is the scene, " +
                               scene::shown(root["sceneCopy"].json()));
    m.fps = scene::readFps(root["fps"]);
    m.plugin = checkedString(root["plugin"], scriptPathProblem);
    const scene::Field name = root["name"];
    m.name = name.string();
    if (!scene::plainFileName(m.name)) name.fail(scene::shown(name.json()) + ": not a plain file name for the frames");
    const scene::Field extension = root["extension"];
    m.extension = extension.string();
    if (m.extension != "png" && m.extension != "exr")
        extension.fail(scene::shown(extension.json()) + ": expected \"png\" or \"exr\"");

    const scene::Field frames = root["frames"];
    frames.requireArray(2, 2, "a list of two frame numbers, [FIRST, LAST]");
    m.frames.first = frames[0].integerIn(0, scene::maxFrameNumber);
    m.frames.last = frames[1].integerIn(0, scene::maxFrameNumber);
    if (m.frames.last < m.frames.first)
        frames[1].fail("the last frame comes before the first, " + std::to_string(m.frames.first));
    m.shards = root["shards"].integerIn(1, frames::maxShardCount);
    m.cpus = static_cast<int>(root["cpus"].integerIn(1, maxCpusPerTask));

    const scene::Field depth = root["depth"];
    m.depth = static_cast<int>(depth.integerIn(8, 32));
    if (m.depth != 8 && m.depth != 16 && m.depth != 32)
        depth.fail(std::to_string(m.depth) + " is not a depth; expected 8, 16 or 32 bits per channel");
    const scene::Field format = root["format"];
    m.format = checkedString(format, frameFormatProblem);
    // --missing looks for the frames by their extension and renders them in the format.
    if (m.format != m.extension)
        format.fail(scene::shown(format.json()) + ": the frames are ." + m.extension + " files");
    if (m.format == "exr" && m.depth != 32)
        format.fail("\"exr\": OpenEXR frames need a depth of 32, not " + std::to_string(m.depth));

    m.partition = checkedString(root["partition"], partitionProblem, true);
    m.time = checkedString(root["time"], timeLimitProblem, true);

    const scene::Field jobs = root["submittedJobs"];
    if (!jobs.json().is_array()) jobs.expected("a list of job ids");
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const scene::Field job = jobs[i];
        m.submittedJobs.push_back(job.string());
        if (!isJobId(m.submittedJobs.back())) job.fail(scene::shown(job.json()) + ": not a job id (digits)");
    }
    return m;
}

}  // namespace cli

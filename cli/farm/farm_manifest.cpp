#include "cli/farm/farm_manifest.h"

#include <filesystem>

#include "frames/image_writer.h"
#include "platform/input_error.h"
#include "frames/render_job.h"
#include "scene/scene_json.h"
#include "platform/whole_file.h"

namespace cli {

namespace {

constexpr int manifestVersion = 1;

}  // namespace

std::string FarmManifest::frameFile(long frame) const {
    return frames::frameFileName(name, frame, extension == "exr" ? frames::FrameFileType::ExrHalf : frames::FrameFileType::Png8);
}

std::string manifestPath(const std::string& dir) {
    return (std::filesystem::path(dir) / "knotwisp-farm.json").string();
}

void writeManifest(const std::string& dir, const FarmManifest& m) {
    const scene::Json json{{"knotwisp farm", manifestVersion},
                    {"scene", m.scene},
                    {"name", m.name},
                    {"extension", m.extension},
                    {"frames", {m.frames.first, m.frames.last}},
                    {"shards", m.shards},
                    {"depth", m.depth},
                    {"format", m.format},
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
    const std::string text = platform::readWholeFile(path, "the farm's manifest");
    try {
        const scene::Json json = scene::Json::parse(text);
        if (json.at("knotwisp farm").get<int>() != manifestVersion)
            throw platform::InputError(path + ": written by another version of knotwisp; submit the farm again");
        FarmManifest m;
        m.scene = json.at("scene").get<std::string>();
        m.name = json.at("name").get<std::string>();
        m.extension = json.at("extension").get<std::string>();
        m.frames.first = json.at("frames").at(0).get<long>();
        m.frames.last = json.at("frames").at(1).get<long>();
        m.shards = json.at("shards").get<long>();
        m.depth = json.at("depth").get<int>();
        m.format = json.at("format").get<std::string>();
        m.cpus = json.at("cpus").get<int>();
        m.partition = json.at("partition").get<std::string>();
        m.time = json.at("time").get<std::string>();
        m.submittedJobs = json.at("submittedJobs").get<std::vector<std::string>>();
        if (m.frames.first < 0 || m.frames.last < m.frames.first || m.frames.last > scene::maxFrameNumber ||
            m.shards < 1 || m.cpus < 1 ||
            (m.extension != "png" && m.extension != "exr") || !scene::plainFileName(m.name))
            throw platform::InputError(path + ": not a farm manifest knotwisp can use (its frames, shards or names are wrong)");
        return m;
    } catch (const scene::Json::exception& e) {
        throw platform::InputError(path + ": not a farm manifest knotwisp can use: " + e.what());
    }
}

}  // namespace cli

#include "cli/render_job.h"

#include <cstdio>

#include "cli/input_error.h"

namespace cli {

Scene RenderJob::scene() const {
    Scene s = parseScene(sceneText, sceneLabel, baseDir, defaultName);
    // Applied after parsing, so parseScene sees only the depth the text gives.
    if (depth != 0) s.depth = depth;
    return s;
}

Json RenderJob::toJson() const {
    return Json{{"sceneText", sceneText},   {"sceneLabel", sceneLabel},
                {"baseDir", baseDir},       {"defaultName", defaultName},
                {"depth", depth},           {"fileType", static_cast<int>(fileType)},
                {"outDir", outDir},         {"modulePath", modulePath},
                {"iterationThreads", iterationThreads}};
}

RenderJob RenderJob::fromJson(const Json& json) {
    try {
        RenderJob job;
        job.sceneText = json.at("sceneText").get<std::string>();
        job.sceneLabel = json.at("sceneLabel").get<std::string>();
        job.baseDir = json.at("baseDir").get<std::string>();
        job.defaultName = json.at("defaultName").get<std::string>();
        job.depth = json.at("depth").get<int>();
        job.fileType = static_cast<FrameFileType>(json.at("fileType").get<int>());
        job.outDir = json.at("outDir").get<std::string>();
        job.modulePath = json.at("modulePath").get<std::string>();
        job.iterationThreads = json.at("iterationThreads").get<int>();
        return job;
    } catch (const Json::exception& e) {
        throw InputError(std::string("not a render job: ") + e.what());
    }
}

std::string frameFileName(const std::string& name, long frame, FrameFileType type) {
    char number[32];
    std::snprintf(number, sizeof number, "%04ld", frame);
    const bool exr = type == FrameFileType::ExrHalf || type == FrameFileType::ExrFloat;
    return name + "_" + number + (exr ? ".exr" : ".png");
}

}  // namespace cli

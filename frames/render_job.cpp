#include "frames/render_job.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "scene/demo_scene.h"
#include "platform/input_error.h"
#include "frames/module_locator.h"
#include "frames/wire_text.h"
#include "scene/scene.h"
#include "scene/text_encoding.h"

namespace frames {

scene::Scene RenderJob::scene() const {
    scene::Scene s = scene::parseScene(sceneText, sceneLabel, baseDir, defaultName);
    if (depth != 0) s.depth = depth;
    if (transparent) s.background = PF_Pixel{0, 0, 0, 0};
    return s;
}

scene::Json RenderJob::sceneJson() const {
    return scene::Json{{"sceneText", sceneText},
                {"sceneLabel", toWireText(sceneLabel)},
                {"baseDir", toWireText(baseDir)},
                {"defaultName", toWireText(defaultName)},
                {"depth", depth},
                {"transparent", transparent}};
}

scene::Json RenderJob::settingsJson() const {
    return scene::Json{{"fileType", static_cast<int>(fileType)},
                {"outDir", toWireText(outDir)},
                {"modulePath", toWireText(modulePath)},
                {"iterationThreads", iterationThreads},
                {"exrEncoding", exrEncodingName(exrEncoding)}};
}

RenderJob RenderJob::fromSceneJson(const scene::Json& json) {
    try {
        RenderJob job;
        job.sceneText = json.at("sceneText").get<std::string>();
        job.sceneLabel = fromWireText(json.at("sceneLabel").get<std::string>());
        job.baseDir = fromWireText(json.at("baseDir").get<std::string>());
        job.defaultName = fromWireText(json.at("defaultName").get<std::string>());
        job.depth = json.at("depth").get<int>();
        job.transparent = json.at("transparent").get<bool>();
        return job;
    } catch (const std::exception& e) {
        throw platform::InputError(std::string("not a render job's scene: ") + e.what());
    }
}

void RenderJob::takeSettings(const scene::Json& json) {
    try {
        fileType = static_cast<FrameFileType>(json.at("fileType").get<int>());
        outDir = fromWireText(json.at("outDir").get<std::string>());
        modulePath = fromWireText(json.at("modulePath").get<std::string>());
        iterationThreads = json.at("iterationThreads").get<int>();
        exrEncoding = parseExrEncoding(json.at("exrEncoding").get<std::string>(), "exrEncoding");
    } catch (const std::exception& e) {
        throw platform::InputError(std::string("not a render job's settings: ") + e.what());
    }
}

RenderJob jobForScene(const std::string& scenePath, int depth, const std::string& outDir, const std::string& plugin) {
    RenderJob job;
    if (scenePath.empty()) {
        job.sceneText = scene::demoSceneText();
        job.sceneLabel = "the built-in demo scene";
        job.baseDir = std::filesystem::current_path().string();
        job.defaultName = "demo";
    } else {
        const std::filesystem::path file(scenePath);
        job.sceneText = scene::readSceneText(scenePath);
        // Before it travels to the workers inside JSON, which holds only UTF-8.
        scene::requireUtf8(job.sceneText, scenePath);
        job.sceneLabel = scenePath;
        job.baseDir = std::filesystem::absolute(file).parent_path().string();
        job.defaultName = file.stem().string();
    }
    job.depth = depth;
    job.outDir = outDir;
    job.modulePath = locateModule(plugin);
    return job;
}

FrameFileType frameFileType(int depth, const std::string& format, const RenderFieldNames& names) {
    // A clip's frames reach its encoder at 8 bits, or at 16 from deeper scenes.
    if (format == "mov" || format == "webm" || format == "mp4" || format == "gif")
        return depth == 8 ? FrameFileType::Raw8 : FrameFileType::Raw16;
    if (format == "exr") {
        if (depth != 32)
            throw platform::InputError(names.format + " exr: OpenEXR frames need a depth of 32; add " + names.depth +
                                       " 32 (the depth is " + std::to_string(depth) + ")");
        return FrameFileType::ExrHalf;
    }
    if (depth == 8) return FrameFileType::Png8;
    if (depth == 16 || format == "png") return FrameFileType::Png16;
    return FrameFileType::ExrHalf;
}

std::string frameFileName(const std::string& name, long frame, FrameFileType type) {
    char number[32];
    std::snprintf(number, sizeof number, "%04ld", frame);
    const bool exr = type == FrameFileType::ExrHalf;
    const bool raw = type == FrameFileType::Raw8 || type == FrameFileType::Raw16;
    return name + "_" + number + (exr ? ".exr" : raw ? ".raw" : ".png");
}

}  // namespace frames

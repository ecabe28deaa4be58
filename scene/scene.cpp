#include "scene/scene.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "scene/scene_color.h"
#include "scene/scene_layer.h"
#include "platform/whole_file.h"
#include "emulator/time_base.h"

namespace scene {

namespace {

constexpr long maxSize = 16384;

FrameRange readFrames(const Field& frames, std::vector<std::string>& warnings) {
    const long max = maxFrameNumber;
    if (frames.json().is_string()) {
        try {
            return parseFrameRange(frames.string());
        } catch (const platform::InputError& e) {
            const std::string why = e.what();  // "--frames TEXT: why"
            frames.fail(shown(frames.json()) + ": " + why.substr(why.find(": ") + 2));
        }
    }
    if (frames.json().is_number()) {
        const long f = frames.integerIn(0, max);
        if (f > 1)
            warnings.push_back(frames.label() + ": frames: " + std::to_string(f) + " renders only frame " +
                               std::to_string(f) + "; for " + std::to_string(f) + " frames write [0, " +
                               std::to_string(f - 1) + "]");
        return {f, f};
    }
    frames.requireArray(2, 2, "a frame number, an inclusive range [first, last] or \"first-last\"");
    FrameRange range{frames[0].integerIn(0, max), frames[1].integerIn(0, max)};
    if (range.last < range.first)
        frames.fail("the last frame " + std::to_string(range.last) + " comes before the first " +
                    std::to_string(range.first));
    return range;
}

}  // namespace

double readFps(const Field& fps) {
    const double value = fps.number();
    if (!(value > 0 && value <= 1000)) fps.fail(shown(fps.json()) + " is outside the frame rates above 0 up to 1000");
    if (emulator::TimeBase::fromFps(value).timeScale == 0)
        fps.fail(shown(fps.json()) + " is too small for the host's time base; expected 0.01 or more");
    return value;
}

bool plainFileName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.find("..") == std::string::npos;
}

PF_PixelFormat pixelFormatForDepth(int depth) {
    switch (depth) {
        case 16: return PF_PixelFormat_ARGB64;
        case 32: return PF_PixelFormat_ARGB128;
        default: return PF_PixelFormat_ARGB32;
    }
}

std::string readSceneText(const std::string& path) { return platform::readWholeFile(path, "the scene"); }

Scene loadScene(const std::string& path) {
    const std::filesystem::path file(path);
    return parseScene(readSceneText(path), path, file.parent_path(), file.stem().string());
}

Scene parseScene(const std::string& text, const std::string& label, const std::filesystem::path& baseDir,
                 const std::string& defaultName) {
    const Json document = parseJson(text, label);
    const Field root(document, label, JsonPath{});
    root.requireObject({"name", "width", "height", "fps", "frames", "depth", "downsample", "layer", "effect", "effects",
                        "background"});

    Scene scene;
    scene.label = label;
    scene.baseDir = baseDir;
    scene.name = root.has("name") ? root["name"].string() : defaultName;
    const bool tooLong = scene.name.size() > maxSceneNameBytes;
    if (!plainFileName(scene.name) || tooLong) {
        const std::string problem =
            tooLong ? ": " + std::to_string(scene.name.size()) + " bytes is too long to name output files; expected " +
                          "at most " + std::to_string(maxSceneNameBytes)
                    : " cannot name output files; expected a plain file name (no \"/\", no \"..\", not starting "
                      "with \".\")";
        if (root.has("name")) root["name"].fail(shown(root["name"].json()) + problem);
        root.fail("the scene file's name " + shown(Json(scene.name)) + problem + "; give \"name\"");
    }
    // A layer drawn from an SVG file may take the file's size.
    const bool sizedBySvg = !root.has("width") && !root.has("height") && root.has("layer") &&
                            root["layer"].json().is_object() && root["layer"].json().contains("svg");
    if (!sizedBySvg) {
        scene.width = static_cast<int>(root["width"].integerIn(1, maxSize));
        scene.height = static_cast<int>(root["height"].integerIn(1, maxSize));
    }
    if (root.has("fps")) scene.fps = readFps(root["fps"]);
    if (root.has("frames")) scene.frames = readFrames(root["frames"], scene.warnings);
    if (root.has("depth")) {
        const Field depth = root["depth"];
        const long d = depth.json().is_number() ? depth.integerIn(8, 32) : (depth.expected("8, 16 or 32"), 0);
        if (d != 8 && d != 16 && d != 32) depth.fail(shown(depth.json()) + " is not a depth; expected 8, 16 or 32");
        scene.depth = static_cast<int>(d);
    }
    scene.layer = readLayer(root["layer"], scene.width, scene.height, baseDir, scene.warnings, scene.footage);
    scene.width = scene.layer->width, scene.height = scene.layer->height;
    if (root.has("downsample")) {
        const Field downsample = root["downsample"];
        downsample.requireArray(2, 2, "whole factors [x, y], rendering at 1/x by 1/y");
        scene.downsampleX = static_cast<int>(downsample[0].integerIn(1, scene.width));
        scene.downsampleY = static_cast<int>(downsample[1].integerIn(1, scene.height));
    }
    scene.effects = readEffects(root, scene.layer->masks.size());
    if (root.has("background")) scene.background = readColor(root["background"], true);
    return scene;
}

}  // namespace scene

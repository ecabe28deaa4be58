#include "scene/starter_svg.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "scene/starter_scene.h"
#include "scene/svg/reader.h"

namespace scene {

namespace {

namespace fs = std::filesystem;

constexpr int fps = 24;
constexpr double smallSide = 512;    // icons smaller than this are drawn at 1024
constexpr double largeSide = 1024;

}  // namespace

Json starterSvgScene(const std::string& svgPath, const std::string& scenePath, const StarterFrame& frame) {
    const svg::Drawing drawing = svg::readSvgFile(svgPath, svgPath);
    std::size_t mostVertices = 0;
    for (const auto& shape : drawing.shapes) mostVertices = std::max(mostVertices, shape.vertices.size());
    if (mostVertices == 0) throw platform::InputError(svgPath + ": draws no shapes; expected at least one path, rect, circle, "
                                            "ellipse, line, polyline or polygon that is not hidden");

    const fs::path sceneDir = fs::absolute(fs::path(scenePath)).parent_path();
    const std::string file = fs::relative(fs::absolute(svgPath), sceneDir).generic_string();
    Json scene;
    scene["name"] = sceneNameFor(fs::path(svgPath).stem().string());
    const double longSide = std::max(drawing.width, drawing.height);
    // The logo's own artwork under its diagram.
    Json layer{{"type", "shape"}, {"svg", Json{{"file", file}, {"artwork", true}}}};
    if (frame.width) {
        scene["width"] = frame.width;
        scene["height"] = frame.height;
        layer["svg"]["fit"] = "contain";
    } else if (longSide < smallSide) {
        const double k = largeSide / longSide;
        scene["width"] = static_cast<long>(std::ceil(drawing.width * k - 1e-9));
        scene["height"] = static_cast<long>(std::ceil(drawing.height * k - 1e-9));
        layer["svg"]["fit"] = "contain";
    }
    const double rate = frame.fps ? frame.fps : fps;
    scene["fps"] = rate;
    scene["frames"] = Json::array({0, std::lround(2 * rate) - 1});  // two seconds, until the reveal is planned
    scene["background"] = "#1d2433";
    scene["layer"] = layer;
    // Animation is left to the reveal planner, which times it as one diagram.
    scene["effect"] = Json{{"Mask", "all"}, {"Original Path > Enable", true}};
    return scene;
}

}  // namespace scene

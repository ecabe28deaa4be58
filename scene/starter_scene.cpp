#include "scene/starter_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "scene/scene_layer.h"
#include "scene/text_placement.h"
#include "emulator/layers/png_image.h"
#include "emulator/layers/text_outlines.h"

namespace scene {

namespace {

constexpr int starterWidth = 1280;
constexpr int starterHeight = 720;
constexpr const char* starterBackground = "#161b26";

std::string written(const Json& value, int indent) {
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + written(value[i], indent);
        return out + "]";
    }
    if (value.is_number_float() && value.get<double>() == std::round(value.get<double>()) &&
        std::fabs(value.get<double>()) < 1e15)
        return std::to_string(static_cast<long long>(value.get<double>()));
    if (!value.is_object() || value.empty()) return value.dump();
    const std::string pad(indent + 2, ' ');
    std::string out = "{\n";
    std::size_t i = 0;
    for (const auto& item : value.items()) {
        out += pad + Json(item.key()).dump() + ": " + written(item.value(), indent + 2);
        out += ++i < value.size() ? ",\n" : "\n";
    }
    return out + std::string(indent, ' ') + "}";
}

}  // namespace

StarterFrame parseStarterSize(const std::string& text, const std::string& option) {
    const struct {
        const char* name;
        int width, height;
    } named[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}, {"4k", 3840, 2160}};
    for (const auto& n : named)
        if (text == n.name) return StarterFrame{n.width, n.height, 0};
    const std::size_t x = text.find('x');
    const auto side = [&](const std::string& digits, int& out) {
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        out = std::stoi(digits);
        return out >= 1 && out <= static_cast<int>(emulator::maxImageSide);
    };
    StarterFrame frame;
    if (x == std::string::npos || !side(text.substr(0, x), frame.width) || !side(text.substr(x + 1), frame.height))
        throw platform::InputError(option + " " + text + ": expected WIDTHxHEIGHT in pixels, each 1 to " +
                                   std::to_string(static_cast<int>(emulator::maxImageSide)) + " (e.g. 1920x1080), or 720p, 1080p or 4k");
    return frame;
}

Json starterTextScene(const std::string& text, const std::string& font, const StarterFrame& frame) {
    if (text.empty()) throw platform::InputError("--text: the text is empty; expected at least one character");
    emulator::TextSpec probe;
    probe.string = text;
    probe.font = font;
    probe.size = 100;
    probe.align = emulator::TextAlign::Center;
    std::vector<emulator::PathShape> outlines;
    try {
        outlines = emulator::textOutlines(probe);
    } catch (const emulator::FontError& e) {
        throw platform::InputError(std::string("--font: ") + e.what());
    }
    const OutlineBox box = outlineBox(outlines);
    if (box.empty()) throw platform::InputError("--text: \"" + text + "\" draws no outlines in " + font);

    // Unhinted outlines scale exactly with size, so the box at 100 px per em
    // gives the layout at any size.
    const int width = frame.width ? frame.width : starterWidth;
    const int height = frame.height ? frame.height : starterHeight;
    const double fps = frame.fps ? frame.fps : 24;
    const double fit = std::min(0.8 * width / std::max(box.x1 - box.x0, 1.0),
                                0.6 * height / std::max(box.y1 - box.y0, 1.0));
    const double size = std::clamp(std::floor(100 * fit), 1.0, 10000.0);

    Json scene;
    scene["name"] = sceneNameFor(text);
    scene["width"] = width;
    scene["height"] = height;
    scene["fps"] = fps;
    scene["frames"] = Json::array({0, std::lround(2 * fps) - 1});  // two seconds, until the reveal is planned
    scene["layer"] = Json{{"type", "text"},
                          {"text", Json{{"string", text}, {"font", font}, {"size", static_cast<long>(size)},
                                        {"position", "center"}, {"align", "center"}, {"color", defaultTextColorText}}}};
    scene["background"] = starterBackground;
    // The effect's default colours show over the text and the background;
    // its mark sizes are made for smaller text, so they grow with the type.
    const auto scaled = [&](double base) { return std::max(base, std::round(base * size / 150)); };
    scene["effect"] = Json{{"Vertices > Size", scaled(4)},
                           {"Handles > Width", scaled(1.5)},
                           {"Handles > Caps > Size", scaled(3)},
                           {"Original Path > Enable", true},
                           {"Original Path > Width", scaled(1)}};
    return scene;
}

std::string sceneFileText(const Json& scene) { return written(scene, 0) + "\n"; }

}  // namespace scene

#include "scene/starter_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "scene/scene_layer.h"
#include "emulator/layers/text_outlines.h"

namespace scene {

namespace {

constexpr int starterWidth = 1280;
constexpr int starterHeight = 720;
constexpr const char* starterBackground = "#161b26";

struct Box {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    void add(double x, double y) { x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y); }
    bool empty() const { return !(x1 >= x0); }
};

double tenths(double v) { return std::round(v * 10) / 10; }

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

std::string sceneNameFor(const std::string& text) {
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 128) {
            name += static_cast<char>(std::tolower(c));
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
        if (name.size() >= 32) break;
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name.empty() ? "scene" : name;
}

Json starterTextScene(const std::string& text, const std::string& font) {
    if (text.empty()) throw platform::InputError("--text: the text is empty; expected at least one character");
    emulator::TextSpec probe;
    probe.string = text;
    probe.font = font;
    probe.size = 100;
    std::vector<emulator::PathShape> outlines;
    try {
        outlines = emulator::textOutlines(probe);
    } catch (const emulator::FontError& e) {
        throw platform::InputError(std::string("--font: ") + e.what());
    }
    Box box;  // the outlines' vertices and handle ends hold the curves between them
    for (const auto& shape : outlines)
        for (const PF_PathVertex& v : shape.vertices) {
            box.add(v.x, v.y), box.add(v.tan_in_x, v.tan_in_y), box.add(v.tan_out_x, v.tan_out_y);
        }
    if (box.empty()) throw platform::InputError("--text: \"" + text + "\" draws no outlines in " + font);

    // Unhinted outlines scale exactly with size, so the box at 100 px per em
    // gives the layout at any size.
    const double fit = std::min(0.8 * starterWidth / std::max(box.x1 - box.x0, 1.0),
                                0.6 * starterHeight / std::max(box.y1 - box.y0, 1.0));
    const double size = std::clamp(std::floor(100 * fit), 1.0, 10000.0);
    const double k = size / 100;
    const double x = tenths((starterWidth - k * (box.x1 - box.x0)) / 2 - k * box.x0);
    const double y = tenths((starterHeight - k * (box.y1 - box.y0)) / 2 - k * box.y0);

    Json scene;
    scene["name"] = sceneNameFor(text);
    scene["width"] = starterWidth;
    scene["height"] = starterHeight;
    scene["fps"] = 24;
    scene["frames"] = Json::array({0, 48});
    scene["layer"] = Json{{"type", "text"},
                          {"text", Json{{"string", text}, {"font", font}, {"size", static_cast<long>(size)},
                                        {"position", Json::array({x, y})}, {"color", defaultTextColorText}}}};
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

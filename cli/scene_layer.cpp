#include "cli/scene_layer.h"

#include <cmath>

#include "cli/scene_color.h"
#include "cli/scene_shapes.h"

namespace cli {

namespace {

constexpr double maxCoordinate = 1e6;

void readText(const Field& text, emulator::Layer& layer) {
    text.requireObject({"string", "font", "size", "position", "color"});
    layer.text.string = text["string"].string();
    if (layer.text.string.empty()) text["string"].fail("the text is empty; expected at least one character");
    layer.text.font = text.has("font") ? text["font"].string() : "DejaVu Sans";
    try {
        emulator::resolveFont(layer.text.font);
    } catch (const emulator::FontError& e) {
        text["font"].fail(e.what());
    }
    layer.text.size = text.has("size") ? text["size"].numberIn(1, 10000) : 72;
    layer.text.x = 0, layer.text.y = layer.text.size;
    if (text.has("position")) {
        const Field position = text["position"];
        position.requireArray(2, 2, "a baseline position [x, y] in layer pixels");
        layer.text.x = position[0].numberIn(-maxCoordinate, maxCoordinate);
        layer.text.y = position[1].numberIn(-maxCoordinate, maxCoordinate);
    }
    layer.textColor = text.has("color") ? readColor(text["color"], true) : *parseColor(defaultTextColorText);
}

void readImage(const Field& image, emulator::Layer& layer, const std::filesystem::path& baseDir) {
    const std::string given = image.string();
    if (given.empty()) image.fail("the path is empty; expected a PNG file relative to the scene");
    const std::filesystem::path file = baseDir / given;
    try {
        layer.image = emulator::readPng(file.string());
    } catch (const emulator::ImageError& e) {
        image.fail(e.what());
    }
    if (layer.image.width != layer.width || layer.image.height != layer.height)
        image.fail(given + " is " + std::to_string(layer.image.width) + " x " + std::to_string(layer.image.height) +
                   " pixels; expected the scene's " + std::to_string(layer.width) + " x " +
                   std::to_string(layer.height) + " (images are not scaled)");
}

}  // namespace

std::shared_ptr<emulator::Layer> readLayer(const Field& field, int width, int height,
                                           const std::filesystem::path& baseDir, std::vector<std::string>& warnings) {
    if (!field.json().is_object()) field.expected("an object with the layer's \"type\"");
    auto layer = std::make_shared<emulator::Layer>();
    layer->width = width, layer->height = height;

    const Field type = field["type"];
    const std::string kind = type.string();
    if (kind == "text") {
        field.requireObject({"type", "text", "masks"});
        layer->kind = emulator::LayerKind::Text;
        readText(field["text"], *layer);
    } else if (kind == "shape" || kind == "solid") {
        field.requireObject({"type", "color", "masks", "svg"});
        layer->kind = kind == "shape" ? emulator::LayerKind::Shape : emulator::LayerKind::Solid;
        if (field.has("color")) layer->fillColor = readColor(field["color"], true);
    } else if (kind == "image") {
        field.requireObject({"type", "image", "masks"});
        layer->kind = emulator::LayerKind::Image;
        readImage(field["image"], *layer, baseDir);
    } else {
        type.fail(shown(type.json()) + " is not a layer type; expected \"text\", \"shape\", \"solid\" or \"image\"");
    }
    if (field.has("masks")) readMasks(field["masks"], *layer, warnings);
    // The file's shapes are numbered after the masks given.
    if (field.has("svg")) readSvgShapes(field["svg"], *layer, baseDir, warnings);
    return layer;
}

}  // namespace cli

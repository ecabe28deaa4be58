#include "cli/scene_layer.h"

#include <cmath>

#include "cli/frame_range.h"
#include "cli/scene_color.h"
#include "cli/scene_shapes.h"

namespace cli {

namespace {

// Limits a text position to a million pixels from the origin in either direction.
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

// Opens the image, sequence or video and ties it to the layer, which the FootageLayer receives as
// a shared pointer. Failures to read it are reported at "image".
std::shared_ptr<FootageLayer> readFootage(const Field& layerField, const std::shared_ptr<emulator::Layer>& layer,
                                          const std::filesystem::path& baseDir) {
    const Field image = layerField["image"];
    const std::string given = image.string();
    if (given.empty()) image.fail("the path is empty; expected an image, image sequence or video relative to the scene");
    Fit fit = Fit::Contain;
    // parseFit runs only when the key is present and writes its answer into fit; otherwise Contain
    // stands.
    if (layerField.has("fit") && !parseFit(layerField["fit"].string(), fit))
        layerField["fit"].fail(shown(layerField["fit"].json()) +
                               " is not a fit; expected \"none\", \"contain\", \"cover\" or \"stretch\"");
    const long start = layerField.has("start") ? layerField["start"].integerIn(-maxFrameNumber, maxFrameNumber) : 0;
    try {
        return std::make_shared<FootageLayer>(std::make_unique<Footage>(given, baseDir, start), fit, layer);
    } catch (const emulator::ImageError& e) {
        image.fail(e.what());
    }
}

}  // namespace

std::shared_ptr<emulator::Layer> readLayer(const Field& field, int width, int height,
                                           const std::filesystem::path& baseDir, std::vector<std::string>& warnings,
                                           std::shared_ptr<FootageLayer>& footage) {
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
        field.requireObject({"type", "image", "fit", "start", "masks"});
        layer->kind = emulator::LayerKind::Image;
        footage = readFootage(field, layer, baseDir);
    } else {
        type.fail(shown(type.json()) + " is not a layer type; expected \"text\", \"shape\", \"solid\" or \"image\"");
    }
    if (field.has("masks")) readMasks(field["masks"], *layer, warnings);
    // The file's shapes are numbered after the masks given.
    if (field.has("svg")) readSvgShapes(field["svg"], *layer, baseDir, warnings);
    return layer;
}

}  // namespace cli

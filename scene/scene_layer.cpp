#include "scene/scene_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "scene/frame_range.h"
#include "scene/nearest_names.h"
#include "scene/reader_limits.h"
#include "scene/scene_color.h"
#include "scene/scene_shapes.h"
#include "scene/text_placement.h"

namespace scene {

namespace {

// "DejaVu Sanz" is not installed: the installed families nearest to it, with their styles.
std::string nearestFamilies(const std::string& family) {
    const auto installed = emulator::installedFamilies();
    std::vector<std::string> names;
    for (const auto& entry : installed) names.push_back(entry.first);
    std::string out;
    for (const std::string& name : nearestNames(family, names, 3)) {
        std::string styles;
        for (const std::string& style : installed.at(name)) styles += (styles.empty() ? "" : ", ") + style;
        out += (out.empty() ? "" : "; ") + ("\"" + name + "\" (" + styles + ")");
    }
    return out.empty() ? out : "; the nearest installed families: " + out;
}

std::string characterList(const std::vector<char32_t>& characters) {
    std::string text, codes;
    for (char32_t c : characters) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        codes += (codes.empty() ? "" : " ") + std::string(code);
        // UTF-8 of the character, to show it as typed.
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6)), text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12)), text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18)), text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return "\"" + text + "\" (" + codes + ")";
}

void readFont(const Field& text, emulator::Layer& layer, const std::filesystem::path& baseDir,
              std::vector<std::string>& warnings) {
    layer.text.font = text.has("font") ? text["font"].string() : "DejaVu Sans";
    const bool file = emulator::namesFontFile(layer.text.font);
    if (text.has("face")) {
        if (!file) text["face"].fail("a face number picks a face of a font file; \"font\" names a family");
        layer.text.face = static_cast<int>(text["face"].integerIn(0, 65535));
    }
    if (file) {
        const std::filesystem::path path = baseDir / layer.text.font;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            text["font"].fail("font file " + path.string() + " is not there");
        layer.text.font = path.string();
    }
    emulator::ResolvedFont font;
    try {
        font = emulator::resolveFont(layer.text.font, layer.text.face);
    } catch (const emulator::FontNotInstalled& e) {
        text["font"].fail(e.what() + nearestFamilies(e.family()));
    } catch (const emulator::FontError& e) {
        text["font"].fail(e.what());
    }
    const std::vector<char32_t> missing = emulator::missingCharacters(font, layer.text.string);
    if (!missing.empty())
        warnings.push_back(text.label() + ": " + text.path().key("string").text() + ": " + font.family + " " +
                           font.style + " has no glyphs for " + characterList(missing) +
                           "; the font's missing-glyph shape stands in for them");
}

void readText(const Field& text, emulator::Layer& layer, const std::filesystem::path& baseDir,
              std::vector<std::string>& warnings) {
    text.requireObject({"string", "font", "face", "size", "position", "align", "color"});
    layer.text.string = text["string"].string();
    if (layer.text.string.empty()) text["string"].fail("the text is empty; expected at least one character");
    readFont(text, layer, baseDir, warnings);
    layer.text.size = text.has("size") ? text["size"].numberIn(1, 10000) : 72;
    if (text.has("align")) {
        const Field align = text["align"];
        const std::string how = align.string();
        if (how == "left") layer.text.align = emulator::TextAlign::Left;
        else if (how == "center") layer.text.align = emulator::TextAlign::Center;
        else if (how == "right") layer.text.align = emulator::TextAlign::Right;
        else align.fail(shown(align.json()) + " is not an alignment; expected \"left\", \"center\" or \"right\"");
    }
    layer.text.x = 0, layer.text.y = layer.text.size;
    if (text.has("position")) {
        const Field position = text["position"];
        if (position.json().is_string() && position.string() == "center") {
            try {
                centreText(layer.text, layer.width, layer.height);
            } catch (const emulator::FontError& e) {
                text["font"].fail(e.what());
            }
        } else {
            position.requireArray(2, 2, "a baseline position [x, y] in layer pixels, or \"center\"");
            layer.text.x = position[0].numberIn(-maxCoordinate, maxCoordinate);
            layer.text.y = position[1].numberIn(-maxCoordinate, maxCoordinate);
        }
    }
    layer.textColor = text.has("color") ? readColor(text["color"], true) : *parseColor(defaultTextColorText);
}

std::shared_ptr<footage::FootageLayer> readFootage(const Field& layerField, const std::shared_ptr<emulator::Layer>& layer,
                                          const std::filesystem::path& baseDir) {
    const Field image = layerField["image"];
    const std::string given = image.string();
    if (given.empty()) image.fail("the path is empty; expected an image, image sequence or video relative to the scene");
    footage::Fit fit = footage::Fit::Contain;
    if (layerField.has("fit") && !footage::parseFit(layerField["fit"].string(), fit))
        layerField["fit"].fail(shown(layerField["fit"].json()) +
                               " is not a fit; expected \"none\", \"contain\", \"cover\" or \"stretch\"");
    const long start = layerField.has("start") ? layerField["start"].integerIn(-maxFrameNumber, maxFrameNumber) : 0;
    try {
        return std::make_shared<footage::FootageLayer>(std::make_unique<footage::Footage>(given, baseDir, start), fit, layer);
    } catch (const emulator::ImageError& e) {
        image.fail(e.what());
    }
}

// The keys each layer type takes, in the order the docs give the types.
struct LayerKeys {
    const char* type;
    std::vector<const char*> keys;
};
const LayerKeys layerKeys[] = {
    {"text", {"type", "text", "masks"}},
    {"shape", {"type", "color", "masks", "svg"}},
    {"solid", {"type", "color", "masks", "svg"}},
    {"image", {"type", "image", "fit", "start", "masks", "svg"}},
};

// Only the layer type's own keys: a key of another layer type is named as such ("color" is a key of shape
// and solid layers), rather than taken for a misspelling of one of these.
void requireLayerKeys(const Field& field, const LayerKeys& own) {
    for (const auto& item : field.json().items()) {
        const std::string& key = item.key();
        const auto takes = [&](const LayerKeys& k) {
            return std::any_of(k.keys.begin(), k.keys.end(), [&](const char* name) { return key == name; });
        };
        if (takes(own)) continue;
        std::vector<std::string> types;
        for (const LayerKeys& other : layerKeys)
            if (takes(other)) types.push_back(other.type);
        if (types.empty()) continue;
        std::string list;
        for (std::size_t i = 0; i < types.size(); ++i)
            list += (i == 0 ? "" : i + 1 == types.size() ? " and " : ", ") + types[i];
        field[key].fail("\"" + key + "\" is a key of " + list + " layers, not of " + own.type + " layers");
    }
    field.requireObject(own.keys);
}

const LayerKeys* keysOf(const std::string& kind) {
    for (const LayerKeys& k : layerKeys)
        if (kind == k.type) return &k;
    return nullptr;
}

}  // namespace

std::shared_ptr<emulator::Layer> readLayer(const Field& field, int width, int height,
                                           const std::filesystem::path& baseDir, std::vector<std::string>& warnings,
                                           std::shared_ptr<footage::FootageLayer>& footage) {
    if (!field.json().is_object()) field.expected("an object with the layer's \"type\"");
    auto layer = std::make_shared<emulator::Layer>();
    layer->width = width, layer->height = height;

    const Field type = field["type"];
    const std::string kind = type.string();
    if (const LayerKeys* keys = keysOf(kind)) requireLayerKeys(field, *keys);
    if (kind == "text") {
        layer->kind = emulator::LayerKind::Text;
        readText(field["text"], *layer, baseDir, warnings);
    } else if (kind == "shape" || kind == "solid") {
        layer->kind = kind == "shape" ? emulator::LayerKind::Shape : emulator::LayerKind::Solid;
        if (field.has("color")) layer->fillColor = readColor(field["color"], true);
    } else if (kind == "image") {
        layer->kind = emulator::LayerKind::Image;
        footage = readFootage(field, layer, baseDir);
    } else {
        type.fail(shown(type.json()) + " is not a layer type; expected \"text\", \"shape\", \"solid\" or \"image\"");
    }
    if (field.has("masks")) readMasks(field["masks"], *layer, warnings);
    // The file's shapes are numbered after the masks given.
    if (field.has("svg")) readSvgShapes(field["svg"], *layer, baseDir, warnings);
    if (!layer->artwork.rgba.empty() && field.has("color"))
        field["color"].fail("the layer's pixels are its SVG file's artwork; leave out \"color\" or set the svg's "
                            "\"artwork\" to false");
    return layer;
}

}  // namespace scene

#include "scene/scene_shapes.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "scene/reader_limits.h"
#include "scene/svg/artwork.h"
#include "scene/svg/reader.h"
#include "scene/svg/values.h"
#include "emulator/layers/svg_path.h"

namespace scene {

namespace {

constexpr long maxLayerSide = 16384;

svg::Affine readTransform(const Field& field) {
    try {
        return svg::transformList(field.string());
    } catch (const svg::ValueError& e) {
        field.fail(e.what());
    }
}

std::string subpathNote(int count) {
    return count == 1 ? "1 subpath draws nothing (a lone move-to) and is no mask"
                      : std::to_string(count) + " subpaths draw nothing (lone move-tos) and are no masks";
}

std::vector<emulator::PathShape> readPathMask(const Field& path, int& empty) {
    std::vector<emulator::PathShape> shapes;
    try {
        shapes = emulator::parseSvgPath(path.string());
    } catch (const emulator::SvgPathError& e) {
        path.fail("at character " + std::to_string(e.position() + 1) + " of the path data: " + e.message());
    }
    if (shapes.empty()) path.fail("the path data draws nothing; expected at least one subpath (\"M x y ...\")");
    std::vector<emulator::PathShape> drawn;
    for (auto& shape : shapes) {
        if (shape.segmentCount() == 0)
            ++empty;
        else
            drawn.push_back(std::move(shape));
    }
    return drawn;
}

emulator::PathShape readVertexMask(const Field& mask) {
    emulator::PathShape shape;
    const Field vertices = mask["vertices"];
    vertices.requireArray(2, 100000, "a list of at least two vertices [x, y, in_x, in_y, out_x, out_y]");
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Field vertex = vertices[i];
        vertex.requireArray(6, 6, "a vertex [x, y, in_x, in_y, out_x, out_y] (tangent points absolute)");
        double v[6];
        for (std::size_t k = 0; k < 6; ++k) {
            // A number in range needs no Field of its own (a path and label per
            // coordinate add up over thousands of vertices); the rest fail through one.
            const Json& c = vertex.json()[k];
            const double d = c.is_number() ? c.get<double>() : std::nan("");
            v[k] = d >= -maxCoordinate && d <= maxCoordinate ? d : vertex[k].numberIn(-maxCoordinate, maxCoordinate);
        }
        PF_PathVertex pv{};
        pv.x = v[0], pv.y = v[1], pv.tan_in_x = v[2], pv.tan_in_y = v[3], pv.tan_out_x = v[4], pv.tan_out_y = v[5];
        shape.vertices.push_back(pv);
    }
    shape.closed = mask.has("closed") && mask["closed"].boolean();
    return shape;
}

// Where the drawing's own box lands in the layer.
svg::Affine fitMap(const Field* fit, double w, double h, double lw, double lh) {
    if (!fit) return {};
    const std::string how = fit->string();
    const auto centred = [&](double sx, double sy) {
        return svg::Affine::translate((lw - w * sx) / 2, (lh - h * sy) / 2) * svg::Affine::scale(sx, sy);
    };
    if (how == "none") return centred(1, 1);
    if (how == "contain") return centred(std::min(lw / w, lh / h), std::min(lw / w, lh / h));
    if (how == "cover") return centred(std::max(lw / w, lh / h), std::max(lw / w, lh / h));
    if (how == "stretch") return svg::Affine::scale(lw / w, lh / h);
    fit->fail(shown(fit->json()) + " is not a fit; expected \"none\", \"contain\", \"cover\" or \"stretch\"");
}

bool finiteShape(const emulator::PathShape& shape) {
    for (const PF_PathVertex& v : shape.vertices)
        for (double c : {v.x, v.y, v.tan_in_x, v.tan_in_y, v.tan_out_x, v.tan_out_y})
            if (!(std::fabs(c) <= maxCoordinate)) return false;
    return true;
}

// A side of an SVG file's size in whole pixels; one beyond what a long holds
// (width="1e308in") is only said to be huge.
std::string sideText(double side) {
    constexpr double shownExactly = 1e15;
    return side <= shownExactly ? std::to_string(static_cast<long>(side)) : "more than 10^15";
}

}  // namespace

void readMasks(const Field& masks, emulator::Layer& layer, std::vector<std::string>& warnings) {
    masks.requireArray(0, 10000, "a list of masks, each {\"path\": ...} or {\"vertices\": ..., \"closed\": ...}");
    int empty = 0;
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const Field mask = masks[i];
        if (!mask.json().is_object()) mask.expected("a mask {\"path\": ...} or {\"vertices\": ..., \"closed\": ...}");
        std::vector<emulator::PathShape> shapes;
        if (mask.has("path")) {
            mask.requireObject({"path", "transform"});
            shapes = readPathMask(mask["path"], empty);
        } else if (mask.has("vertices")) {
            mask.requireObject({"vertices", "closed", "transform"});
            shapes.push_back(readVertexMask(mask));
        } else {
            mask.requireObject({"path", "vertices", "closed", "transform"});
            mask.fail("a mask needs \"path\" (SVG path data) or \"vertices\"");
        }
        const svg::Affine place = mask.has("transform") ? readTransform(mask["transform"]) : svg::Affine{};
        for (auto& shape : shapes) {
            place.apply(shape);
            if (!finiteShape(shape)) mask.fail("the transform moves the mask beyond a million pixels");
            layer.masks.push_back(std::move(shape));
        }
    }
    if (empty) warnings.push_back(masks.label() + ": " + masks.path().text() + ": " + subpathNote(empty));
}

void readSvgShapes(const Field& field, emulator::Layer& layer, const std::filesystem::path& baseDir,
                   std::vector<std::string>& warnings) {
    const bool object = field.json().is_object();
    if (object) field.requireObject({"file", "fit", "transform", "artwork"});
    else if (!field.json().is_string())
        field.expected("an SVG file \"logo.svg\" or {\"file\": \"logo.svg\", \"fit\": ..., \"transform\": ...}");
    const Field file = object ? field["file"] : field;
    const std::string given = file.string();
    if (given.empty()) file.fail("the path is empty; expected an SVG file relative to the scene");

    const std::filesystem::path path = baseDir / given;
    std::error_code missing;
    if (!std::filesystem::is_regular_file(path, missing))
        file.fail("SVG file " + path.string() + (std::filesystem::exists(path, missing) ? " is not a file" : " is not there"));
    const std::string text = svg::readSvgText(path.string(), given);
    const svg::Drawing drawing = svg::parseSvg(text, given);
    if (drawing.shapes.empty())
        file.fail(given + " draws no shapes; expected at least one path, rect, circle, ellipse, line, polyline "
                          "or polygon that is not hidden");
    if (layer.width == 0) {
        const double w = std::ceil(drawing.width - 1e-9), h = std::ceil(drawing.height - 1e-9);
        if (w > maxLayerSide || h > maxLayerSide)
            file.fail(given + " is " + sideText(w) + " x " + sideText(h) +
                      " pixels, larger than a layer may be (16384); give the scene's width and height");
        layer.width = static_cast<int>(w), layer.height = static_cast<int>(h);
    }

    const std::optional<Field> fit = object && field.has("fit") ? std::optional<Field>(field["fit"]) : std::nullopt;
    svg::Affine place = fitMap(fit ? &*fit : nullptr, drawing.width, drawing.height, layer.width, layer.height);
    if (object && field.has("transform")) place = readTransform(field["transform"]) * place;

    for (emulator::PathShape shape : drawing.shapes) {
        place.apply(shape);
        if (!finiteShape(shape)) file.fail(given + " places a shape beyond a million pixels");
        layer.masks.push_back(std::move(shape));
    }
    if (object && field.has("artwork") && field["artwork"].boolean())
        layer.artwork = svg::drawArtwork(text, place, drawing.width, drawing.height, layer.width, layer.height, given);
    const std::string where = field.label() + ": " + field.path().text() + ": " + given + ": ";
    if (drawing.emptySubpaths) warnings.push_back(where + subpathNote(drawing.emptySubpaths));
    if (!drawing.skipped.empty()) warnings.push_back(where + svg::skippedSummary(drawing));
}

}  // namespace scene

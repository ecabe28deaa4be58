#include "scene/svg/elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/svg/values.h"
#include "emulator/layers/shape_builder.h"
#include "emulator/layers/svg_path.h"

namespace scene::svg {

namespace {

using emulator::Point;
using emulator::ShapeBuilder;

// The handle length of a quarter ellipse drawn as one cubic, as a fraction of its radius.
constexpr double quarterHandle = 0.55228474983079339840;

[[noreturn]] void attributeFails(const char* name, const std::string& problem) {
    throw ValueError("attribute " + std::string(name) + ": " + problem);
}

// An entity reference left in a value: references are never expanded.
void refuseEntities(const char* name, const char* value) {
    if (const char* amp = std::strchr(value, '&')) {
        const char* end = std::strchr(amp, ';');
        const std::string ref = end ? std::string(amp, end + 1) : std::string("&");
        attributeFails(name, "uses the entity " + ref + ", and entities are never expanded");
    }
}

double lengthOf(const pugi::xml_node& e, const char* name, double percentOf, double fallback) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return fallback;
    refuseEntities(name, a.value());
    try {
        return length(a.value(), percentOf);
    } catch (const ValueError& error) {
        attributeFails(name, error.what());
    }
}

double nonNegative(const pugi::xml_node& e, const char* name, double percentOf) {
    const double v = lengthOf(e, name, percentOf, 0);
    if (v < 0) attributeFails(name, "is negative");
    return v;
}

// A quarter of an ellipse about `centre` from `from` to `to`, both on its axes.
void quarterTo(ShapeBuilder& out, Point centre, Point from, Point to) {
    out.cubicTo({from.x + quarterHandle * (to.x - centre.x), from.y + quarterHandle * (to.y - centre.y)},
                {to.x + quarterHandle * (from.x - centre.x), to.y + quarterHandle * (from.y - centre.y)}, to);
}

std::vector<emulator::PathShape> ellipse(double cx, double cy, double rx, double ry) {
    if (rx <= 0 || ry <= 0) return {};
    ShapeBuilder out;
    const Point centre{cx, cy};
    const Point points[4] = {{cx + rx, cy}, {cx, cy + ry}, {cx - rx, cy}, {cx, cy - ry}};
    out.moveTo(points[0]);
    for (int i = 0; i < 4; ++i) quarterTo(out, centre, points[i], points[(i + 1) % 4]);
    out.close();
    return out.finish();
}

std::vector<emulator::PathShape> rect(const pugi::xml_node& e, double vw, double vh) {
    const double x = lengthOf(e, "x", vw, 0), y = lengthOf(e, "y", vh, 0);
    const double w = nonNegative(e, "width", vw), h = nonNegative(e, "height", vh);
    if (w == 0 || h == 0) return {};
    double rx = nonNegative(e, "rx", vw), ry = nonNegative(e, "ry", vh);
    if (!e.attribute("rx")) rx = ry;
    if (!e.attribute("ry")) ry = rx;
    rx = std::min(rx, w / 2), ry = std::min(ry, h / 2);

    ShapeBuilder out;
    if (rx == 0 || ry == 0) {
        out.moveTo({x, y});
        out.lineTo({x + w, y});
        out.lineTo({x + w, y + h});
        out.lineTo({x, y + h});
        out.close();
        return out.finish();
    }
    // Clockwise from the top edge; a side fully taken by its corners adds no line.
    const auto lineTo = [&](Point p) {
        const Point from = out.currentPoint();
        if (from.x != p.x || from.y != p.y) out.lineTo(p);
    };
    out.moveTo({x + rx, y});
    lineTo({x + w - rx, y});
    quarterTo(out, {x + w - rx, y + ry}, {x + w - rx, y}, {x + w, y + ry});
    lineTo({x + w, y + h - ry});
    quarterTo(out, {x + w - rx, y + h - ry}, {x + w, y + h - ry}, {x + w - rx, y + h});
    lineTo({x + rx, y + h});
    quarterTo(out, {x + rx, y + h - ry}, {x + rx, y + h}, {x, y + h - ry});
    lineTo({x, y + ry});
    quarterTo(out, {x + rx, y + ry}, {x, y + ry}, {x + rx, y});
    out.close();
    return out.finish();
}

std::vector<emulator::PathShape> poly(const pugi::xml_node& e, bool closed) {
    const pugi::xml_attribute a = e.attribute("points");
    refuseEntities("points", a.value());
    std::vector<double> n;
    try {
        n = numberList(a.value());
    } catch (const ValueError& error) {
        attributeFails("points", error.what());
    }
    if (n.size() % 2) attributeFails("points", "holds an odd count of numbers (" + std::to_string(n.size()) + ")");
    if (n.size() < 4) return {};
    ShapeBuilder out;
    out.moveTo({n[0], n[1]});
    for (std::size_t i = 2; i < n.size(); i += 2) out.lineTo({n[i], n[i + 1]});
    if (closed) out.close();
    return out.finish();
}

std::vector<emulator::PathShape> path(const pugi::xml_node& e) {
    const char* d = e.attribute("d").value();
    refuseEntities("d", d);
    try {
        return emulator::parseSvgPath(d);
    } catch (const emulator::SvgPathError& error) {
        attributeFails("d", "at character " + std::to_string(error.position() + 1) + ": " + error.message());
    }
}

}  // namespace

bool isShapeElement(const std::string& name) {
    static const char* const names[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::vector<emulator::PathShape> elementShapes(const pugi::xml_node& e, double vw, double vh) {
    const std::string name = e.name();
    if (name == "path") return path(e);
    if (name == "rect") return rect(e, vw, vh);
    if (name == "polyline" || name == "polygon") return poly(e, name == "polygon");
    // Percentages of radii take the viewport's normalised diagonal, as SVG does.
    const double diagonal = std::sqrt((vw * vw + vh * vh) / 2);
    if (name == "circle") {
        const double r = nonNegative(e, "r", diagonal);
        return ellipse(lengthOf(e, "cx", vw, 0), lengthOf(e, "cy", vh, 0), r, r);
    }
    if (name == "ellipse")
        return ellipse(lengthOf(e, "cx", vw, 0), lengthOf(e, "cy", vh, 0), nonNegative(e, "rx", vw),
                       nonNegative(e, "ry", vh));
    if (name == "line") {
        ShapeBuilder out;
        out.moveTo({lengthOf(e, "x1", vw, 0), lengthOf(e, "y1", vh, 0)});
        out.lineTo({lengthOf(e, "x2", vw, 0), lengthOf(e, "y2", vh, 0)});
        return out.finish();
    }
    return {};
}

}  // namespace scene::svg

#include "bench/diagram.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "emulator/layers/text_outlines.h"

namespace bench {
namespace {

constexpr double twoPi = 6.283185307179586;
const DiagramLook look;

const char* textString = "Knotwisp";
const char* textFont = "DejaVu Sans:style=Bold";

double textSize(int width) { return width / 5.0; }

emulator::TextSpec textSpec(int width, int height) {
    return emulator::TextSpec{textString, textFont, textSize(width), width * 0.06, height * 0.6};
}

// The comparison is exact: only a handle whose end coincides with its vertex goes without a cap.
bool hasCap(double x, double y, double tx, double ty) { return tx != x || ty != y; }

// Fixed notation keeps four decimals at any magnitude, where a stream's default six significant
// digits would turn 1234.5678 into 1234.57.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

}  // namespace

Diagram maskDiagram(int vertices, int width, int height) {
    Diagram d{width, height, {{}}, false};
    std::vector<PF_PathVertex>& path = d.paths[0];
    // A Lissajous figure of many loops spreads the marks over the whole frame.
    const double ax = width * 0.46, ay = height * 0.46, cx = width * 0.5, cy = height * 0.5;
    const double step = twoPi / vertices;
    for (int i = 0; i < vertices; ++i) {
        const double t = i * step;
        const double x = cx + ax * std::sin(7 * t), y = cy + ay * std::sin(6 * t + 0.5);
        // Handles a third of the way to the neighbours, along the curve's tangent.
        const double dx = ax * 7 * std::cos(7 * t) * step / 3, dy = ay * 6 * std::cos(6 * t + 0.5) * step / 3;
        path.push_back(PF_PathVertex{x, y, x - dx, y - dy, x + dx, y + dy});
    }
    return d;
}

Diagram textDiagram(int width, int height) {
    Diagram d{width, height, {}, true};
    for (const emulator::PathShape& shape : emulator::textOutlines(textSpec(width, height)))
        d.paths.push_back(shape.vertices);
    return d;
}

std::string sceneJson(const Diagram& d, int depth, int frames) {
    std::ostringstream s;
    s << "{\n  \"name\": \"diagram\", \"width\": " << d.width << ", \"height\": " << d.height
      << ", \"fps\": 24, \"frames\": [0, " << frames - 1 << "], \"depth\": " << depth << ",\n  \"layer\": ";
    if (d.text) {
        const emulator::TextSpec t = textSpec(d.width, d.height);
        s << "{ \"type\": \"text\", \"text\": { \"string\": \"" << t.string << "\", \"font\": \"" << t.font
          << "\", \"size\": " << number(t.size) << ", \"position\": [" << number(t.x) << ", " << number(t.y)
          << "], \"color\": \"#707070\" } },\n";
    } else {
        s << "{ \"type\": \"shape\", \"masks\": [ { \"closed\": false, \"vertices\": [";
        const char* sep = "";
        for (const PF_PathVertex& v : d.paths[0]) {
            s << sep << "[" << number(v.x) << "," << number(v.y) << "," << number(v.tan_in_x) << ","
              << number(v.tan_in_y) << "," << number(v.tan_out_x) << "," << number(v.tan_out_y) << "]";
            sep = ",";
        }
        s << "] } ] },\n";
    }
    s << "  \"effect\": { " << (d.text ? "" : "\"Mask\": 1, ") << "\"Original Path > Enable\": true }\n}\n";
    return s.str();
}

void drawFloor(cairo_t* cr, const Diagram& d) {
    const double s = look.vertexSize, c = look.capSize;
    auto diamond = [cr](double x, double y, double r) {
        cairo_move_to(cr, x - r, y);
        cairo_rel_line_to(cr, r, -r);
        cairo_rel_line_to(cr, r, r);
        cairo_rel_line_to(cr, -r, r);
        cairo_close_path(cr);
    };
    // The original path: a mask as one open sub-path, each outline stroked by itself.
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, look.pathWidth);
    for (const auto& path : d.paths) {
        if (path.empty()) continue;
        cairo_move_to(cr, path[0].x, path[0].y);
        const size_t n = path.size(), segments = d.text ? n : n - 1;
        for (size_t j = 0; j < segments; ++j) {
            const PF_PathVertex &a = path[j], &b = path[(j + 1) % n];
            cairo_curve_to(cr, a.tan_out_x, a.tan_out_y, b.tan_in_x, b.tan_in_y, b.x, b.y);
        }
        if (d.text) cairo_stroke(cr);
    }
    if (!d.text) cairo_stroke(cr);
    // Handles, then cap fills, then cap outlines, then vertex fills and outlines.
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, look.handleWidth);
    for (const auto& path : d.paths)
        for (const PF_PathVertex& v : path) {
            cairo_move_to(cr, v.x, v.y);
            cairo_line_to(cr, v.tan_in_x, v.tan_in_y);
            cairo_move_to(cr, v.x, v.y);
            cairo_line_to(cr, v.tan_out_x, v.tan_out_y);
        }
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    for (const auto& path : d.paths)
        for (const PF_PathVertex& v : path)
            for (const double* t : {&v.tan_in_x, &v.tan_out_x})
                if (hasCap(v.x, v.y, t[0], t[1])) {
                    cairo_move_to(cr, t[0], t[1]);
                    cairo_arc(cr, t[0], t[1], c, 0, twoPi);
                }
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 1);
    for (const auto& path : d.paths)
        for (const PF_PathVertex& v : path) {
            cairo_set_line_width(cr, look.capStroke);
            for (const double* t : {&v.tan_out_x, &v.tan_in_x})
                if (hasCap(v.x, v.y, t[0], t[1])) {
                    cairo_arc(cr, t[0], t[1], c, 0, twoPi);
                    cairo_close_path(cr);
                    cairo_stroke(cr);
                }
        }
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    for (const auto& path : d.paths)
        for (const PF_PathVertex& v : path) diamond(v.x, v.y, s);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 1);
    for (const auto& path : d.paths)
        for (const PF_PathVertex& v : path) {
            cairo_set_line_width(cr, look.vertexStroke);
            diamond(v.x, v.y, s);
            cairo_stroke(cr);
        }
}

std::string diagramSvg(const Diagram& d) {
    std::ostringstream svg, path, handles, caps, marks;
    for (const auto& p : d.paths) {
        if (p.empty()) continue;
        const size_t n = p.size(), segments = d.text ? n : n - 1;
        path << "M" << number(p[0].x) << " " << number(p[0].y);
        for (size_t j = 0; j < segments; ++j) {
            const PF_PathVertex &a = p[j], &b = p[(j + 1) % n];
            path << "C" << number(a.tan_out_x) << " " << number(a.tan_out_y) << " " << number(b.tan_in_x) << " "
                 << number(b.tan_in_y) << " " << number(b.x) << " " << number(b.y);
        }
        for (const PF_PathVertex& v : p) {
            const std::string at = "M" + number(v.x) + " " + number(v.y);
            handles << at << "L" << number(v.tan_in_x) << " " << number(v.tan_in_y) << at << "L"
                    << number(v.tan_out_x) << " " << number(v.tan_out_y);
            for (const double* t : {&v.tan_in_x, &v.tan_out_x})
                if (hasCap(v.x, v.y, t[0], t[1]))
                    caps << "M" << number(t[0] - look.capSize) << " " << number(t[1]) << "a" << look.capSize << " "
                         << look.capSize << " 0 1 0 " << 2 * look.capSize << " 0a" << look.capSize << " "
                         << look.capSize << " 0 1 0 " << -2 * look.capSize << " 0z";
            const double s = look.vertexSize;
            marks << "M" << number(v.x - s) << " " << number(v.y) << "l" << s << " " << -s << "l" << s << " " << s
                  << "l" << -s << " " << s << "z";
        }
    }
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << d.width << "\" height=\"" << d.height
        << "\" viewBox=\"0 0 " << d.width << " " << d.height << "\">\n"
        << "<path fill=\"none\" stroke=\"" << look.color << "\" stroke-width=\"" << look.pathWidth << "\" d=\""
        << path.str() << "\"/>\n"
        << "<path fill=\"none\" stroke=\"" << look.color << "\" stroke-width=\"" << look.handleWidth << "\" d=\""
        << handles.str() << "\"/>\n"
        << "<path fill=\"" << look.color << "\" d=\"" << caps.str() << "\"/>\n"
        << "<path fill=\"" << look.color << "\" d=\"" << marks.str() << "\"/>\n</svg>\n";
    return svg.str();
}

}  // namespace bench

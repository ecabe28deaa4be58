#include "emulator/layers/text_outlines.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "emulator/layers/font_config.h"
#include "emulator/layers/shape_builder.h"

namespace emulator {
namespace {

using HbFacePtr = std::unique_ptr<hb_face_t, Deleter<hb_face_t, hb_face_destroy>>;
using HbFontPtr = std::unique_ptr<hb_font_t, Deleter<hb_font_t, hb_font_destroy>>;
using HbBufferPtr = std::unique_ptr<hb_buffer_t, Deleter<hb_buffer_t, hb_buffer_destroy>>;

// Maps font units of one glyph, placed at its origin, into layer pixels.
struct Placement {
    double scale;    // pixels per font unit
    double originX;  // glyph origin, layer pixels
    double originY;

    // With scale 0.5 and origin (10, 100), the font point (20, 40) lands at (20, 80).
    Point map(Point fontUnits) const {
        return Point{originX + fontUnits.x * scale, originY - fontUnits.y * scale};  // font y is up
    }
};

Point midpoint(Point a, Point b) { return Point{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

// Walks the point tags ourselves rather than through FT_Outline_Decompose,
// which rounds the implied on-point between two conic controls to whole font
// units; the design puts it exactly halfway. Starts where FreeType starts.
void addContours(const FT_Outline& outline, const Placement& place, ShapeBuilder& out) {
    struct Tagged {
        Point p;
        char tag;
    };
    // FreeType stores the index of each contour's last point, so the first is one past the
    // previous contour's last.
    int first = 0;
    for (int contour = 0; contour < outline.n_contours; ++contour) {
        const int last = outline.contours[contour];
        const auto at = [&](int i) {
            return Tagged{Point{static_cast<double>(outline.points[i].x), static_cast<double>(outline.points[i].y)},
                          static_cast<char>(FT_CURVE_TAG(outline.tags[i]))};
        };
        std::vector<Tagged> seq;
        // The range still to be copied after a starting point is chosen. An on-curve point used as
        // the start is taken out of it, so it is not visited twice.
        int from = first, to = last;
        const Tagged head = at(first), tail = at(last);
        if (head.tag == FT_CURVE_TAG_CUBIC) throw FontError("glyph contour starts with a cubic control point");
        if (head.tag == FT_CURVE_TAG_ON) {
            seq.push_back(head);
            ++from;
        } else if (tail.tag == FT_CURVE_TAG_ON) {
            seq.push_back(tail);
            --to;
        } else {
            // With both ends off the curve, the start is the implied point between them. It is not
            // a stored point, so the range keeps both controls.
            seq.push_back(Tagged{midpoint(head.p, tail.p), FT_CURVE_TAG_ON});
        }
        for (int i = from; i <= to; ++i) seq.push_back(at(i));
        seq.push_back(seq.front());  // back to the start closes the contour

        out.moveTo(place.map(seq[0].p));
        Point current = seq[0].p;
        const std::size_t n = seq.size();
        for (std::size_t i = 1; i < n;) {
            const Tagged& t = seq[i];
            if (t.tag == FT_CURVE_TAG_ON) {
                // A last point on the first is a duplicate, not a zero-length closing line.
                if (i + 1 < n || current.x != t.p.x || current.y != t.p.y) out.lineTo(place.map(t.p));
                current = t.p;
                ++i;
            } else if (t.tag == FT_CURVE_TAG_CONIC) {
                // Reading one ahead stays in bounds because seq ends with a copy of its on-curve
                // start, so a control is never the last entry.
                const Tagged& next = seq[i + 1];
                if (next.tag == FT_CURVE_TAG_CUBIC) throw FontError("glyph contour mixes conic and cubic controls");
                const bool onNext = next.tag == FT_CURVE_TAG_ON;
                // Controls at (0, 0) and (10, 0) in a row meet at (5, 0). Advancing by one then
                // leaves the second control to start its own curve.
                current = onNext ? next.p : midpoint(t.p, next.p);
                out.quadTo(place.map(t.p), place.map(current));
                i += onNext ? 2 : 1;
            } else {
                // A cubic needs two controls and an on-curve end; the bounds test comes first so
                // that the tags after it can be read.
                if (i + 2 >= n || seq[i + 1].tag != FT_CURVE_TAG_CUBIC || seq[i + 2].tag != FT_CURVE_TAG_ON)
                    throw FontError("glyph contour has a malformed cubic segment");
                current = seq[i + 2].p;
                out.cubicTo(place.map(t.p), place.map(seq[i + 1].p), place.map(current));
                i += 3;
            }
        }
        // When the last curve ends on the start point, close() folds that vertex into the first
        // and keeps its handle.
        out.close();
        first = last + 1;
    }
}

// Returns at least one line, and a trailing newline adds an empty one: "a\r\nb\n" gives "a", "b"
// and "". Empty lines draw nothing but still push later lines down.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type from = 0;
    while (true) {
        const auto nl = text.find('\n', from);
        std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) return lines;
        from = nl + 1;
    }
}

}  // namespace

std::vector<PathShape> textOutlines(const TextSpec& text) {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex());
    if (!(text.size > 0.0) || !std::isfinite(text.size))
        throw std::invalid_argument("text size must be a positive number of pixels");
    const ResolvedFont font = resolveFont(text.font, text.face);
    FreeTypeLibrary library;
    FreeTypeFace face(library.lib, font.file, font.faceIndex);
    if (!FT_IS_SCALABLE(face.face)) throw FontError("font \"" + text.font + "\" has no outlines");

    // Shaping and outlines both stay in font units and are scaled here once,
    // so nothing is rounded to a pixel grid at any size.
    const int unitsPerEm = face.face->units_per_EM;
    const double scale = text.size / unitsPerEm;
    const double lineHeight = (face.face->height > 0 ? face.face->height : 1.2 * unitsPerEm) * scale;
    HbFacePtr hbFace(hb_ft_face_create_referenced(face.face));
    HbFontPtr hbFont(hb_font_create(hbFace.get()));
    hb_font_set_scale(hbFont.get(), unitsPerEm, unitsPerEm);

    ShapeBuilder out;
    const std::vector<std::string> lines = splitLines(text.string);
    for (std::size_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const std::string& line = lines[lineIndex];
        HbBufferPtr buffer(hb_buffer_create());
        hb_buffer_add_utf8(buffer.get(), line.data(), static_cast<int>(line.size()), 0,
                           static_cast<int>(line.size()));
        hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer.get());
        hb_shape(hbFont.get(), buffer.get(), nullptr, 0);

        unsigned int count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
        const double baseline = text.y + lineIndex * lineHeight;
        long advance = 0;
        for (unsigned int i = 0; i < count; ++i) advance += positions[i].x_advance;
        const double startX = text.x - (text.align == TextAlign::Center  ? advance * scale / 2
                                        : text.align == TextAlign::Right ? advance * scale
                                                                         : 0.0);
        long penX = 0, penY = 0;
        for (unsigned int i = 0; i < count; ++i) {
            const FT_Error err =
                FT_Load_Glyph(face.face, infos[i].codepoint, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            if (err != 0) throw FontError("font \"" + text.font + "\" cannot load glyph " +
                                          std::to_string(infos[i].codepoint));
            if (face.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                const Placement place{scale, startX + (penX + positions[i].x_offset) * scale,
                                      baseline - (penY + positions[i].y_offset) * scale};
                addContours(face.face->glyph->outline, place, out);
            }
            penX += positions[i].x_advance;
            penY += positions[i].y_advance;
        }
    }
    return out.finish();
}

}  // namespace emulator

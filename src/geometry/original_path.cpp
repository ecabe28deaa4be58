/*
 * Sets colour and width once on the cairo context, then strokes either the mask or the text
 * outlines slot by slot. A whole path is one chain of curves. A revealed path is walked segment by
 * segment: rewriteTrim turns the measured length into a window on [0, 1], the running sum s gives
 * the next window its start, and addRevealedSegment cuts the curve where completion falls.
 * cairo_stroke clears the current path, so each slot starts empty.
 */
#include "geometry/original_path.h"

#include <cmath>
#include <cstddef>

#include "geometry/cubic_geometry.h"

namespace {

// The cubic from v to w: tangent fields are absolute control points.
void addSegment(cairo_t* cr, const PF_PathVertex& v, const PF_PathVertex& w) {
    cairo_curve_to(cr, v.tan_out_x, v.tan_out_y, w.tan_in_x, w.tan_in_y, w.x, w.y);
}

// The part [0, t] of segment v -> w, with t how far completion has come into the
// segment's window [start, start + fraction], as a sub-path of its own.
void addRevealedSegment(cairo_t* cr, const PF_PathVertex& v, const PF_PathVertex& w, double fraction,
                        double start, double completion) {
    // With a window starting at 0.25, a fraction of 0.5 and completion 0.5, t is 0.5; completion
    // 0.9 gives 1.3, limited to 1. Callers make sure completion is past start, so a zero fraction
    // gives infinity, which also becomes 1.
    const double t = clampFloat((completion - start) / fraction);
    double coefficients[8];
    calcCubicParameters(v.x, v.y, v.tan_out_x, v.tan_out_y, w.tan_in_x, w.tan_in_y, w.x, w.y, coefficients);
    // Cuts at 0 and t make piece 1 the part [0, t]; piece 0 is just the start point.
    const curveCoords part = splitCubicAtT(coefficients, 0.0, t)[1];
    cairo_move_to(cr, part.x0, part.y0);
    cairo_curve_to(cr, part.x1, part.y1, part.x2, part.y2, part.x3, part.y3);
}

// A total that cannot divide: every fraction would be 0 / 0.
bool hasLength(double total) { return total > 0.0 && std::isfinite(total); }

// The trim record of one segment becomes its window on [0, 1]; returns its fraction.
double rewriteTrim(trimData& trim, double total, double start) {
    // Length is read here before being overwritten, so a second pass would take fractions for
    // lengths. A length of 50 in a total of 200, starting at 0.25, becomes {0.25, 0.25, 0.5}.
    const double f = hasLength(total) ? trim.length / total : 0.0;
    trim.length = f;
    trim.start = start;
    trim.end = start + f;
    return f;
}

void drawMask(cairo_t* cr, myParams* params) {
    const std::vector<PF_PathVertex>& v = params->vertices;
    const size_t n = v.size();
    if (!params->animateOriginalPath) {
        if (n > 0) {
            cairo_move_to(cr, v[0].x, v[0].y);
            // Writing i + 1 < n avoids the wrap-around of n - 1. Unlike an outline, the mask gets
            // no segment from its last vertex back to the first.
            for (size_t i = 0; i + 1 < n; ++i) addSegment(cr, v[i], v[i + 1]);
        }
        cairo_stroke(cr);
        return;
    }
    const bool drawable = hasLength(params->maskLength);
    double s = 0.0;
    for (size_t i = 0; i + 1 < n && i < params->maskTrims.size(); ++i) {
        const double f = rewriteTrim(params->maskTrims[i], params->maskLength, s);
        // Trims are rewritten even for segments that completion has not reached.
        if (drawable && params->completion > s) addRevealedSegment(cr, v[i], v[i + 1], f, s, params->completion);
        s += f;
    }
    cairo_stroke(cr);
}

void drawOutline(cairo_t* cr, myParams* params, size_t slot, size_t k) {
    const std::vector<PF_PathVertex>& v = params->outlines[k];
    const size_t m = v.size();
    if (!params->animateOriginalPath) {
        if (m > 0) {
            cairo_move_to(cr, v[0].x, v[0].y);
            for (size_t j = 0; j + 1 < m; ++j) addSegment(cr, v[j], v[j + 1]);
            // Outlines are closed, so the last vertex joins the first; the m > 0 test keeps m - 1
            // in range.
            addSegment(cr, v[m - 1], v[0]);
        }
        cairo_stroke(cr);
        return;
    }
    std::vector<trimData>* trims = k < params->outlineTrims.size() ? &params->outlineTrims[k] : nullptr;
    const double total = k < params->outlineLengths.size() ? params->outlineLengths[k] : 0.0;
    // Completion goes by drawing slot, while trims and lengths go by outline k. A missing entry
    // counts as 0, which reveals nothing.
    const double completion = slot < params->pathCompletion.size() ? params->pathCompletion[slot] : 0.0;
    double s = 0.0;
    for (size_t j = 0; trims && j < m && j < trims->size(); ++j) {
        const double f = rewriteTrim((*trims)[j], total, s);
        if (!(f > 0.0)) continue;  // a zero-length segment is never drawn
        if (completion > s) addRevealedSegment(cr, v[j], v[(j + 1) % m], f, s, completion);
        s += f;
    }
    cairo_stroke(cr);
}

}  // namespace

void drawOriginalPath(PF_InData* /*in_data*/, myParams* params, cairoContext* context) {
    cairo_t* cr = context->cr;
    const PF_Pixel& color = params->originalPathColor;
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          params->originalPathOpacity);
    cairo_set_line_width(cr, params->originalPathWidth);

    if (params->pathSource == pathSourceMask) {
        drawMask(cr, params);
        return;
    }
    if (params->outlines.empty()) return;
    for (size_t slot = 0; slot < params->outlines.size(); ++slot) {
        // Slots beyond the end of pathOrder draw the outline of the same number. The cast makes a
        // negative entry huge, so the range test below drops it too.
        const size_t k = slot < params->pathOrder.size() ? static_cast<size_t>(params->pathOrder[slot]) : slot;
        if (k >= params->outlines.size()) continue;
        drawOutline(cr, params, slot, k);
    }
}

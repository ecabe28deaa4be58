/*
 * Builds marks as cairo paths and paints fills before outlines, so outlines land on top. Both
 * drawing passes take their shapes from addMarkShape and size them by vertex completion.
 * drawHandles first rewrites the tangent points held in the settings, then places caps at the
 * rewritten points; drawVertices reads only vertex positions, which that rewrite leaves alone.
 * Each fill or stroke also clears cairo's current path, which keeps one step's shapes out of the
 * next.
 */
#include "render/marks.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr double twoPi = 6.283185307179586;

void setSource(cairo_t* cr, const PF_Pixel& color) {
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0);
}

// The completion of vertex position i: its own entry with animation on, else the overall one.
double vertexCompletionAt(const myParams* settings, size_t i) {
    // An index past the end of vertexCompletion falls back to the overall completion instead of
    // reading beyond the list.
    if (settings->animationEnabled && i < settings->vertexCompletion.size()) return settings->vertexCompletion[i];
    return settings->completion;
}

// With animation on a mark grows with its vertex; otherwise it has its full size.
double scaledSize(const myParams* settings, double size, size_t i) {
    return settings->animationEnabled ? size * vertexCompletionAt(settings, i) : size;
}

// A tangent end point equal to its vertex has no cap; NaN compares unequal.
bool hasCap(const PF_PathVertex& v, double tx, double ty) { return tx != v.x || ty != v.y; }

}  // namespace

bool addMarkShape(cairo_t* cr, int32_t style, double cx, double cy, double s, CircleForm form) {
    switch (style) {
        case shapeCircle:
            if (form == CircleForm::capFill) {
                // Starts a new subpath, so no line runs here from the previous cap; the extra
                // radius from centre to arc encloses no area.
                cairo_move_to(cr, cx, cy);
                cairo_arc(cr, cx, cy, s, 0.0, twoPi);
            } else {
                // cairo_arc first draws a line from the current point, if there is one. Circle
                // outlines therefore need an empty path each; in a shared fill that line runs out
                // and back and encloses no area.
                cairo_arc(cr, cx, cy, s, 0.0, twoPi);
                cairo_close_path(cr);
            }
            return true;
        case shapeDiamond:
            // s is the distance from centre to corner: centre (10, 10) with s = 4 gives (6, 10),
            // (10, 6), (14, 10) and (10, 14).
            cairo_move_to(cr, cx - s, cy);
            cairo_rel_line_to(cr, s, -s);
            cairo_rel_line_to(cr, s, s);
            cairo_rel_line_to(cr, -s, s);
            cairo_close_path(cr);
            return true;
        case shapeSquare:
            cairo_move_to(cr, cx - s, cy - s);
            cairo_rel_line_to(cr, 2.0 * s, 0.0);
            cairo_rel_line_to(cr, 0.0, 2.0 * s);
            cairo_rel_line_to(cr, -2.0 * s, 0.0);
            cairo_close_path(cr);
            return true;
        default:
            return false;
    }
}

void handleCoordMod(PF_FpLong* x, PF_FpLong* y, PF_FpLong* tangent_x, PF_FpLong* tangent_y,
                    myParams* settings, int index) {
    // Completion counts here even with animation off, when marks keep their full size. For x =
    // 100, tangent 140, c = 0.5 and length 1, the tangent moves to 120; c = 0 puts it on the
    // vertex, which drops that cap.
    const double c = vertexCompletionAt(settings, static_cast<size_t>(index));
    const double length = settings->handleLength;
    *tangent_x = *x - ((*x - *tangent_x) * c) * length;
    *tangent_y = *y - ((*y - *tangent_y) * c) * length;
}

void drawHandles(myParams* settings, cairo_t* cr) {
    if (!settings->handlesEnabled) return;
    std::vector<PF_PathVertex>& vertices = settings->vertices;
    const size_t n = vertices.size();

    setSource(cr, settings->handleColor);
    cairo_set_line_width(cr, settings->handleWidth);
    for (size_t i = 0; i < n; ++i) {
        PF_PathVertex& v = vertices[i];
        // The result stays in settings, so a second call would shorten again: 40 long at c = 0.5
        // and length 1 becomes 20, then 10.
        handleCoordMod(&v.x, &v.y, &v.tan_in_x, &v.tan_in_y, settings, static_cast<int>(i));
        cairo_move_to(cr, v.x, v.y);
        cairo_line_to(cr, v.tan_in_x, v.tan_in_y);
        handleCoordMod(&v.x, &v.y, &v.tan_out_x, &v.tan_out_y, settings, static_cast<int>(i));
        cairo_move_to(cr, v.x, v.y);
        cairo_line_to(cr, v.tan_out_x, v.tan_out_y);
    }
    cairo_stroke(cr);

    setSource(cr, settings->capColor);
    for (size_t i = 0; i < n; ++i) {
        const PF_PathVertex& v = vertices[i];
        const double s = scaledSize(settings, settings->capSize, i);
        if (hasCap(v, v.tan_in_x, v.tan_in_y))
            addMarkShape(cr, settings->capStyle, v.tan_in_x, v.tan_in_y, s, CircleForm::capFill);
        if (hasCap(v, v.tan_out_x, v.tan_out_y))
            addMarkShape(cr, settings->capStyle, v.tan_out_x, v.tan_out_y, s, CircleForm::capFill);
    }
    cairo_fill(cr);

    setSource(cr, settings->capStrokeColor);
    for (size_t i = 0; i < n; ++i) {
        const PF_PathVertex& v = vertices[i];
        const double s = scaledSize(settings, settings->capSize, i);
        // Limits a growing mark's outline to 2s: size 5 at completion 0.1 gives s = 0.5, so a
        // width of 3 drops to 1.
        const double w = settings->animationEnabled ? std::min(settings->capStrokeWidth, 2.0 * s)
                                                    : settings->capStrokeWidth;
        // Cairo reads the width when it strokes, so caps of differing widths cannot share one
        // stroke.
        cairo_set_line_width(cr, w);
        if (hasCap(v, v.tan_out_x, v.tan_out_y) &&
            addMarkShape(cr, settings->capStyle, v.tan_out_x, v.tan_out_y, s, CircleForm::closed))
            cairo_stroke(cr);
        if (hasCap(v, v.tan_in_x, v.tan_in_y) &&
            addMarkShape(cr, settings->capStyle, v.tan_in_x, v.tan_in_y, s, CircleForm::closed))
            cairo_stroke(cr);
    }
}

void drawVertices(myParams* settings, cairo_t* cr) {
    if (!settings->drawVertices) return;
    const std::vector<PF_PathVertex>& vertices = settings->vertices;
    const size_t n = vertices.size();

    if (!settings->soloStroke) {
        setSource(cr, settings->vertexColor);
        for (size_t i = 0; i < n; ++i)
            addMarkShape(cr, settings->vertexStyle, vertices[i].x, vertices[i].y,
                         scaledSize(settings, settings->vertexSize, i), CircleForm::closed);
        cairo_fill(cr);
    }

    setSource(cr, settings->vertexStrokeColor);
    for (size_t i = 0; i < n; ++i) {
        // The same size as in the fill pass, so the outline is centred on the fill's edge.
        const double s = scaledSize(settings, settings->vertexSize, i);
        const double w = settings->animationEnabled ? std::min(settings->vertexStrokeWidth, 2.0 * s)
                                                    : settings->vertexStrokeWidth;
        cairo_set_line_width(cr, w);
        addMarkShape(cr, settings->vertexStyle, vertices[i].x, vertices[i].y, s, CircleForm::closed);
        cairo_stroke(cr);
    }
}

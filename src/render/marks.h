// The vertex marks, the handles and their caps, drawn opaque into a
// surface's context; the render composites each surface at its opacity.
#pragma once

#include <cairo.h>

#include "hostapi/pf_records.h"
#include "params/my_params.h"

// Moves one tangent end point of vertex index of settings->vertices in place:
// t = p - ((p - t) x c) x handleLength per axis, c the vertex's completion
// (vertexCompletion[index] with animation on, else the overall completion).
void handleCoordMod(PF_FpLong* x, PF_FpLong* y, PF_FpLong* tangent_x, PF_FpLong* tangent_y,
                    myParams* settings, int index);

// The handle step, into the handle surface's cr: handle lines (one stroke),
// cap fills (one fill), then cap outlines (one stroke each). Shortens the
// handles of settings->vertices in place (handleCoordMod). Does nothing while
// handlesEnabled is off.
void drawHandles(myParams* settings, cairo_t* cr);

// The vertex step, into the vertex surface's cr: fills (one fill; skipped with
// Solo Stroke), then outlines (one stroke each). Does nothing while drawVertices is off.
void drawVertices(myParams* settings, cairo_t* cr);

// The three ways a Circle enters a path; Diamond and Square are the same in all.
enum class CircleForm {
    capFill,  // cairo_move_to(centre), cairo_arc: a filled dot, no close
    closed,   // cairo_arc, cairo_close_path: cap outlines and vertex marks
};

// Adds the shape of style (shapeCircle, shapeDiamond, shapeSquare; any other
// value adds nothing) centred at (cx, cy) with size s. Returns whether it added one.
bool addMarkShape(cairo_t* cr, int32_t style, double cx, double cy, double s, CircleForm form);

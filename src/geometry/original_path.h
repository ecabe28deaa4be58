// Strokes the source path itself, whole or revealed along its length.
#pragma once

#include "hostapi/pf_records.h"
#include "params/my_params.h"
#include "raster/cairo_context.h"

// Adds the mask (pathSource 2) or the text outlines (any other pathSource) to
// context->cr and strokes them in originalPathColor at originalPathOpacity and
// originalPathWidth: one stroke for the mask, one per outline slot.
// With animateOriginalPath each path is revealed up to its completion (completion
// for the mask, pathCompletion[slot] for outline pathOrder[slot]); this rewrites
// the visited trimData into fractions of the path's length {f, start, start + f},
// so it runs at most once per settings record. A path of total length 0 reveals
// nothing. in_data is not used.
void drawOriginalPath(PF_InData* in_data, myParams* params, cairoContext* context);

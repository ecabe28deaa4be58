// Reading the shapes the diagram is drawn from: a text layer's outlines or the
// chosen mask, vertex by vertex with segment lengths, into the settings record.
#pragma once

#include "base/suite_handler.h"
#include "params/my_params.h"

// Text outlines, scaled by the downsample factors. `err` carries the render's
// first error; host calls run only while it is zero.
void acquireTextOutlines(PF_InData* in_data, AEGP_SuiteHandler& suites, AEGP_LayerH layer, PF_Err& err,
                         myParams& settings);

// The mask `settings.maskId`: one vertex more than it has segments, unscaled.
void acquireMask(PF_InData* in_data, AEGP_SuiteHandler& suites, PF_Err& err, myParams& settings);

// Outline indices in stored order.
void fillPathOrder(myParams& settings);

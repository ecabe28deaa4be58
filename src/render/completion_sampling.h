// Completion sampled at staggered times: each vertex, and each text outline,
// reveals later than the one before it.
#pragma once

#include "hostapi/pf_records.h"
#include "params/my_params.h"

// One entry per vertex in drawing order, and one per outline in stored order.
// `err` is the render's: no check-out runs once it is set, and such a sample, or
// one whose check-out fails, is 0. The check-outs' results never change it.
void sampleVertexCompletion(PF_InData* in_data, PF_Err& err, myParams& settings);
void sampleOutlineCompletion(PF_InData* in_data, PF_Err& err, myParams& settings);

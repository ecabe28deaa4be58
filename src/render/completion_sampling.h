// Completion sampled at staggered times: each vertex, and each text outline,
// reveals later than the one before it.
#pragma once

#include "hostapi/pf_records.h"
#include "params/my_params.h"

// One entry per vertex in drawing order, and one per outline in stored order.
// A sample that is skipped after an error, or whose check-out fails, is 0.
void sampleVertexCompletion(PF_InData* in_data, PF_Err err, myParams& settings);
void sampleOutlineCompletion(PF_InData* in_data, PF_Err err, myParams& settings);

// t minus trunc(delay), in 64 bits, saturated to the host's 32-bit times.
A_long staggeredTime(A_long t, double delay);

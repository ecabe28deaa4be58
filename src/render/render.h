#pragma once

#include "hostapi/pf_records.h"

// Renders one frame of the diagram into `output`; returns the first host error.
PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);

#pragma once

#include "hostapi/pf_records.h"
#include "params/my_params.h"

// Fills a value-initialised settings record from the checked-out parameters:
// percentages to fractions or bytes, outline widths clamped against their mark
// sizes, pixel sizes scaled for downsampling. Makes no host call.
void initParams(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params, myParams* settings);

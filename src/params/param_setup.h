#pragma once

#include "hostapi/pf_records.h"

// Adds the effect's 43 parameters in index order and reports 44 with the input layer.
PF_Err paramsSetup(PF_InData* in_data, PF_OutData* out_data);

// The commands the effect answers itself.
#pragma once

#include "hostapi/pf_records.h"

PF_Err globalSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err about(PF_InData* in_data, PF_OutData* out_data);
PF_Err queryDynamicFlags(PF_InData* in_data, PF_OutData* out_data);

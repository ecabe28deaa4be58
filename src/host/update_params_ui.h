// The panel rules: hide what does not apply, grey out what has no effect under
// the current values, and say why Order Modifier is greyed out.
#pragma once

#include "base/suite_handler.h"
#include "hostapi/pf_records.h"

PF_Err updateParamsUi(PF_InData* in_data, PF_ParamDef* params[]);

// Pushes a copy of params[index] with PF_PUI_DISABLED set or cleared.
PF_Err disableParam(PF_InData* in_data, AEGP_SuiteHandler* suites, PF_ParamDef* params[], int type, int index,
                    unsigned char disabled);
// The same, also showing `disabledName` or `enabledName` as the parameter's name.
PF_Err disableParam(PF_InData* in_data, AEGP_SuiteHandler* suites, PF_ParamDef* params[], int type, int index,
                    unsigned char disabled, const char* disabledName, const char* enabledName);

// Sets or clears the hidden flag on the stream of parameter `index`.
PF_Err hideStream(AEGP_SuiteHandler* suites, int index, AEGP_EffectRefH* effect, unsigned char hide);

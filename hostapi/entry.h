// The two functions a plug-in module exports, and the host's plug-in data callback.
#pragma once

#include "pf_records.h"

// The signatures use pointers to it alone, so this declaration is enough.
struct SPBasicSuite;
typedef void* PF_PluginDataPtr;

typedef PF_Err (*PF_PluginDataCB)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ, const A_u_char* inMatchNameZ,
                                  const A_u_char* inCategoryZ, const A_u_char* inEntryPointNameZ, A_long inkind,
                                  A_long inApiVersionMajor, A_long inApiVersionMinor, A_long inReservedInfo);

// inPtr has the type the callback takes first, so the module can hand it straight back.
typedef PF_Err (*PluginDataEntryFunctionPtr)(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                                             SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                             const char* inHostVersion);

// extra is untyped: what it may be cast to depends on cmd.
typedef PF_Err (*EffectMainPtr)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                PF_LayerDef* output, void* extra);

// Read from the high byte down: 65 46 4B 54.
#define PF_PLUGIN_KIND_EFFECT 0x65464B54  // 'eFKT'

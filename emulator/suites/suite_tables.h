// The function tables of every suite the emulator offers, one file each.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

// The table registered under `name` and `version`, or null when the host has no such suite.
const void* findSuite(const char* name, int32_t version);

const PF_ANSICallbacksSuite1* ansiSuite();
const PF_ParamUtilsSuite3* paramUtilsSuite();
const AEGP_PFInterfaceSuite1* pfInterfaceSuite();
const AEGP_LayerSuite11* layerSuite();
const AEGP_StreamSuite7* streamSuite();
const AEGP_DynamicStreamSuite2* dynamicStreamSuite();
const AEGP_KeyframeSuite4* keyframeSuite();
const AEGP_EffectSuite2* effectSuite();
const AEGP_TextLayerSuite1* textLayerSuite();
const PF_PathQuerySuite1* pathQuerySuite();
const PF_PathDataSuite1* pathDataSuite();
const PF_WorldSuite2* worldSuite();
const PF_WorldTransformSuite1* worldTransformSuite();
const PF_HandleSuite2* handleSuite();
const AEGP_IterateSuite1* iterateSuite();

// The host's string copy, offered both in in_data's utilities and by the ANSI suite.
A_char* hostStrcpy(A_char* dst, const A_char* src);

// The in_data callback tables.
PF_InteractCallbacks interactCallbacks();
PF_UtilCallbacks utilCallbacks();

}  // namespace emulator

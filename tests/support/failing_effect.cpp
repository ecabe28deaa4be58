// A module that describes itself and sets up like any effect, but fails every
// render with PF_Err_OUT_OF_MEMORY: what the command does when an effect fails.
#include "hostapi/entry.h"

extern "C" __attribute__((visibility("default"))) PF_Err PluginDataEntryFunction(
    PF_PluginDataPtr inPtr, PF_PluginDataCB callback, SPBasicSuite*, const char*, const char*) {
    return callback(inPtr, reinterpret_cast<const A_u_char*>("Failing"), reinterpret_cast<const A_u_char*>("QKFL"),
                    reinterpret_cast<const A_u_char*>("Tests"), reinterpret_cast<const A_u_char*>("EffectMain"),
                    PF_PLUGIN_KIND_EFFECT, 13, 25, 8);
}

extern "C" __attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData*, PF_OutData* out_data,
                                                                  PF_ParamDef*[], PF_LayerDef*, void*) {
    switch (cmd) {
        case PF_Cmd_PARAMS_SETUP:
            out_data->num_params = 1;
            return PF_Err_NONE;
        case PF_Cmd_RENDER:
            return PF_Err_OUT_OF_MEMORY;
        default:
            return PF_Err_NONE;
    }
}

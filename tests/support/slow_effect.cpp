// A module that sets up like any effect and renders nothing, but takes its
// time over late frames: frames before 100 render at once, every later one
// takes 15 seconds. With KNOTWISP_SLOW_SETUP set, its global set-up takes 15
// seconds too. What the command does while a frame, or the module's load, is long.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "hostapi/entry.h"

extern "C" __attribute__((visibility("default"))) PF_Err PluginDataEntryFunction(
    PF_PluginDataPtr inPtr, PF_PluginDataCB callback, SPBasicSuite*, const char*, const char*) {
    return callback(inPtr, reinterpret_cast<const A_u_char*>("Slow"), reinterpret_cast<const A_u_char*>("QKSL"),
                    reinterpret_cast<const A_u_char*>("Tests"), reinterpret_cast<const A_u_char*>("EffectMain"),
                    PF_PLUGIN_KIND_EFFECT, 13, 25, 8);
}

extern "C" __attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data,
                                                                  PF_OutData* out_data, PF_ParamDef*[],
                                                                  PF_LayerDef*, void*) {
    switch (cmd) {
        case PF_Cmd_GLOBAL_SETUP:
            if (std::getenv("KNOTWISP_SLOW_SETUP")) std::this_thread::sleep_for(std::chrono::seconds(15));
            return PF_Err_NONE;
        case PF_Cmd_PARAMS_SETUP:
            out_data->num_params = 1;
            return PF_Err_NONE;
        case PF_Cmd_RENDER:
            if (in_data->time_step > 0 && in_data->current_time / in_data->time_step >= 100)
                std::this_thread::sleep_for(std::chrono::seconds(15));
            return PF_Err_NONE;
        default:
            return PF_Err_NONE;
    }
}

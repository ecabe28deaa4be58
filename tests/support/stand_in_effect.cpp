// A small effect that breaks one host rule on request, so that the host's
// checks can be seen to catch it. Its one parameter, "Misstep", chooses the
// rule. Built twice: with its renders serialised by a lock, as a threaded
// effect must, and without (STAND_IN_SERIALISES 0).
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "hostapi/entry.h"

#ifndef STAND_IN_SERIALISES
#define STAND_IN_SERIALISES 1
#endif

namespace {

enum Misstep { none = 1, ignoreCheckin = 2, changeParams = 3, fillInput = 4, writeInput = 5 };

std::mutex renderLock;
// Renders that have entered EffectMain, and those that made their first host call.
std::atomic<int> rendersEntered{0};
std::atomic<int> rendersCalling{0};

// Waits, bounded, until `count` reaches two: both renders of a test are under way.
void awaitBoth(const std::atomic<int>& count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PF_Err paramsSetup(PF_InData* in, PF_OutData* out) {
    PF_ParamDef def{};
    def.param_type = PF_Param_POPUP;
    in->utils->ansi.strcpy(def.name, "Misstep");
    def.u.pd.num_choices = 5;
    def.u.pd.value = def.u.pd.dephault = none;
    def.u.pd.u.namesptr = "None|Ignore check-in|Change params|Fill input|Write input";
    if (const PF_Err err = PF_ADD_PARAM(in, -1, &def)) return err;
    out->num_params = 2;
    return PF_Err_NONE;
}

PF_Err queryDynamicFlags(PF_InData* in) {
    PF_ParamDef def{};
    const PF_Err err = PF_CHECKOUT_PARAM(in, 1, in->current_time, in->time_step, in->time_scale, &def);
    const PF_Err checkinErr = PF_CHECKIN_PARAM(in, &def);
    if (!err && def.u.pd.value == ignoreCheckin) return PF_Err_NONE;
    return err ? err : checkinErr;
}

// Two host calls with a pause between them in which the other render catches up.
PF_Err render(PF_InData* in) {
    ++rendersEntered;
#if STAND_IN_SERIALISES
    std::lock_guard<std::mutex> lock(renderLock);
#endif
    PF_ParamDef def{};
    PF_Err err = PF_CHECKOUT_PARAM(in, 1, in->current_time, in->time_step, in->time_scale, &def);
    ++rendersCalling;
    // Serialised, the other render waits at the lock; unserialised, it makes its first call meanwhile.
    awaitBoth(STAND_IN_SERIALISES ? rendersEntered : rendersCalling);
    const PF_Err checkinErr = PF_CHECKIN_PARAM(in, &def);
    return err ? err : checkinErr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PF_Err PluginDataEntryFunction(
    PF_PluginDataPtr inPtr, PF_PluginDataCB callback, SPBasicSuite*, const char*, const char*) {
    return callback(inPtr, reinterpret_cast<const A_u_char*>("Stand-in"), reinterpret_cast<const A_u_char*>("QKSI"),
                    reinterpret_cast<const A_u_char*>("Tests"), reinterpret_cast<const A_u_char*>("EffectMain"),
                    PF_PLUGIN_KIND_EFFECT, 13, 25, 8);
}

extern "C" __attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out,
                                                                  PF_ParamDef* params[], PF_LayerDef*, void*) {
    switch (cmd) {
        case PF_Cmd_GLOBAL_SETUP:
            rendersEntered = 0;
            rendersCalling = 0;
            out->out_flags = PF_OutFlag_SEND_UPDATE_PARAMS_UI;
            out->out_flags2 = PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
            return PF_Err_NONE;
        case PF_Cmd_PARAMS_SETUP:
            return paramsSetup(in, out);
        case PF_Cmd_QUERY_DYNAMIC_FLAGS:
            return queryDynamicFlags(in);
        case PF_Cmd_UPDATE_PARAMS_UI:
            // The mistake of greying out a parameter in the host's own array rather than on a copy.
            if (params[1]->u.pd.value == changeParams) params[1]->ui_flags |= PF_PUI_DISABLED;
            return PF_Err_NONE;
        case PF_Cmd_RENDER:
            // The input layer is the host's, for reading: a clear of it through the
            // host, or a pixel written into it.
            if (params[1]->u.pd.value == fillInput) return in->utils->fill(in->effect_ref, nullptr, nullptr, &params[0]->u.ld);
            if (params[1]->u.pd.value == writeInput) {
                *reinterpret_cast<volatile unsigned char*>(params[0]->u.ld.data) = 1;
                return PF_Err_NONE;
            }
            return render(in);
        default:
            return PF_Err_NONE;
    }
}

// The module's only exported functions: the plug-in record, and the command entry
// that turns every error thrown inside the effect back into a returned code.
#include <mutex>
#include <new>

#include "host/commands.h"
#include "host/plugin_info.h"
#include "host/render_lock.h"
#include "host/update_params_ui.h"
#include "hostapi/entry.h"
#include "params/param_setup.h"
#include "render/render.h"

// C linkage keeps the function names unmangled so the host can look them up, and default
// visibility exports them even in a build that hides symbols.
#define KNOTWISP_EXPORT extern "C" __attribute__((visibility("default")))

// Registers the effect by passing its record to the host's callback, whose result is returned. The
// record's entryPointName is text, so renaming EffectMain means changing that string as well.
KNOTWISP_EXPORT PF_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                                               SPBasicSuite* /*inSPBasicSuitePtr*/, const char* /*inHostName*/,
                                               const char* /*inHostVersion*/) {
    return inPluginDataCallBackPtr(
        inPtr, reinterpret_cast<const A_u_char*>(pluginInfo::displayName),
        reinterpret_cast<const A_u_char*>(pluginInfo::matchName), reinterpret_cast<const A_u_char*>(pluginInfo::category),
        reinterpret_cast<const A_u_char*>(pluginInfo::entryPointName), PF_PLUGIN_KIND_EFFECT,
        pluginInfo::apiVersionMajor, pluginInfo::apiVersionMinor, pluginInfo::reservedInfo);
}

namespace {

// A command without a case reports success, so the host carries on as if it had been handled.
PF_Err dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
    switch (cmd) {
        case PF_Cmd_ABOUT:
            return about(in_data, out_data);
        case PF_Cmd_GLOBAL_SETUP:
            return globalSetup(in_data, out_data);
        case PF_Cmd_PARAMS_SETUP:
            return paramsSetup(in_data, out_data);
        case PF_Cmd_RENDER: {
            // Renders run one at a time. The guard lets go on return and on a throw alike, and the
            // mutex being recursive, the same thread may lock it again.
            std::lock_guard<std::recursive_mutex> lock(globalMutex);
            return Render(in_data, out_data, params, output);
        }
        case PF_Cmd_UPDATE_PARAMS_UI:
            return updateParamsUi(in_data, params);
        case PF_Cmd_QUERY_DYNAMIC_FLAGS:
            return queryDynamicFlags(in_data, out_data);
        default:
            return PF_Err_NONE;
    }
}

}  // namespace

KNOTWISP_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                  PF_LayerDef* output, void* /*extra*/) {
    try {
        return dispatch(cmd, in_data, out_data, params, output);
    } catch (PF_Err thrown) {
        // Handlers match the thrown type without converting it, which is why throwers cast their
        // code to PF_Err; a bare enum constant would end in the last handler. For example, about()
        // with no basic suite throws PF_Err_BAD_CALLBACK_PARAM, and the host receives that code.
        return thrown;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        // Nothing may unwind into the host.
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

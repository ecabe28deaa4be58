// The layer the effect is applied to: PF Interface (the layer handle, the
// effect reference) and Layer Suite (the object type).
#include "emulator/suites/layer_suites.h"

#include "emulator/host_call.h"
#include "emulator/host_handles.h"
#include "emulator/layers/layer.h"

namespace emulator {

namespace {

// A null output pointer is reported as a violation, while a host without a layer only returns the
// error. The handle comes from layerHandle, the same function GetLayerObjectType compares against,
// so the two must keep agreeing.
struct GetEffectLayer {
    static constexpr const char* name = "AEGP_GetEffectLayer";
    static constexpr OnFault onFault = OnFault::Refuse;
    static A_Err run(const HostCall& call, PF_ProgPtr, AEGP_LayerH* layer) {
        if (!layer) {
            call.violation("without a place for the layer");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (!call.host.layer()) return PF_Err_BAD_CALLBACK_PARAM;
        *layer = layerHandle(call.host);
        return PF_Err_NONE;
    }
};

struct GetNewEffectForEffect {
    static constexpr const char* name = "AEGP_GetNewEffectForEffect";
    static constexpr OnFault onFault = OnFault::Refuse;
    // The reference is issued only after both checks have passed, so a refused call leaves nothing
    // in the ledger that the effect would have no handle to dispose of.
    static A_Err run(const HostCall& call, AEGP_PluginID plugin, PF_ProgPtr, AEGP_EffectRefH* effect) {
        if (!call.noPluginId(plugin)) return PF_Err_BAD_CALLBACK_PARAM;
        if (!effect) {
            call.violation("without a place for the reference");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *effect = reinterpret_cast<AEGP_EffectRefH>(call.host.handles().effectRefs.issue({}, call.ledger()));
        return PF_Err_NONE;
    }
};

struct GetLayerObjectType {
    static constexpr const char* name = "AEGP_GetLayerObjectType";
    static constexpr OnFault onFault = OnFault::Refuse;
    static A_Err run(const HostCall& call, AEGP_LayerH layer, AEGP_ObjectType* type) {
        // The test for a layer comes first because objectType() is read through that pointer
        // below; without a layer no handle is accepted.
        if (!call.host.layer() || layer != layerHandle(call.host)) {
            call.violation("of a layer the host did not hand out");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (!type) return PF_Err_BAD_CALLBACK_PARAM;
        *type = call.host.layer()->objectType();
        return PF_Err_NONE;
    }
};

struct DisposeEffect {
    static constexpr const char* name = "AEGP_DisposeEffect";
    static constexpr OnFault onFault = OnFault::Release;
    static A_Err run(const HostCall& call, AEGP_EffectRefH effect) {
        // The handle table checks the reference and removes it in one step; a false result becomes
        // the error the effect sees.
        return call.host.handles().effectRefs.dispose(effect, call) ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
    }
};

// The initialisers are positional, so callbacks must stand in the order in which the suite struct
// declares its members.
const AEGP_PFInterfaceSuite1 interfaceTable{hostCallback<GetEffectLayer>, hostCallback<GetNewEffectForEffect>};
const AEGP_LayerSuite11 layerTable{hostCallback<GetLayerObjectType>};
const AEGP_EffectSuite2 effectTable{hostCallback<DisposeEffect>};

}  // namespace

const AEGP_PFInterfaceSuite1* pfInterfaceSuite() { return &interfaceTable; }
const AEGP_LayerSuite11* layerSuite() { return &layerTable; }
const AEGP_EffectSuite2* effectSuite() { return &effectTable; }

}  // namespace emulator

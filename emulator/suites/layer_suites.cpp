// The layer the effect is applied to: PF Interface (the layer handle, the
// effect reference) and Layer Suite (the object type).
#include "emulator/handle_table.h"
#include "emulator/host_services.h"
#include "emulator/layers/layer.h"
#include "emulator/suites/effect_refs.h"
#include "emulator/suites/suite_tables.h"

namespace emulator {

namespace {

A_Err getEffectLayer(PF_ProgPtr effect_ref, AEGP_LayerH* layer) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_GetEffectLayer")) return fault;
    if (effect_ref != host.effectRef()) host.violation("AEGP_GetEffectLayer with an effect_ref the host did not pass");
    if (!layer) {
        host.violation("AEGP_GetEffectLayer without a place for the layer");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (!host.layer()) return PF_Err_BAD_CALLBACK_PARAM;
    *layer = layerHandle(host);
    return PF_Err_NONE;
}

A_Err getNewEffectForEffect(AEGP_PluginID, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_GetNewEffectForEffect")) return fault;
    if (effect_ref != host.effectRef()) {
        host.violation("AEGP_GetNewEffectForEffect with an effect_ref the host did not pass");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (!effect) {
        host.violation("AEGP_GetNewEffectForEffect without a place for the reference");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *effect = reinterpret_cast<AEGP_EffectRefH>(effectRefs().issue(EffectRef{&host}, host.ledger()));
    return PF_Err_NONE;
}

A_Err getLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_GetLayerObjectType")) return fault;
    if (!host.layer() || layer != layerHandle(host)) {
        host.violation("AEGP_GetLayerObjectType of a layer the host did not hand out");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (!type) return PF_Err_BAD_CALLBACK_PARAM;
    *type = host.layer()->objectType();
    return PF_Err_NONE;
}

A_Err disposeEffect(AEGP_EffectRefH effect) {
    HostServices& host = HostServices::active();
    const PF_Err fault = host.enterCall("AEGP_DisposeEffect");
    if (!effectRefs().dispose(effect, host.ledger())) {
        host.violation("AEGP_DisposeEffect of a reference the host did not issue or already disposed");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return fault;
}

const AEGP_PFInterfaceSuite1 interfaceTable{getEffectLayer, getNewEffectForEffect};
const AEGP_LayerSuite11 layerTable{getLayerObjectType};
const AEGP_EffectSuite2 effectTable{disposeEffect};

}  // namespace

AEGP_LayerH layerHandle(HostServices& host) {
    return reinterpret_cast<AEGP_LayerH>(const_cast<Layer*>(host.layer()));
}

HandleTable<EffectRef>& effectRefs() {
    static HandleTable<EffectRef> table("effect reference");
    return table;
}

const AEGP_PFInterfaceSuite1* pfInterfaceSuite() { return &interfaceTable; }
const AEGP_LayerSuite11* layerSuite() { return &layerTable; }
const AEGP_EffectSuite2* effectSuite() { return &effectTable; }

}  // namespace emulator

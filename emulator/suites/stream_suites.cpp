// Parameter streams and the panel: hiding streams, counting keyframes, and the
// effect's changes to a parameter's look (greyed out, renamed).
#include <cstring>

#include "emulator/handle_table.h"
#include "emulator/host_services.h"
#include "emulator/suites/effect_refs.h"
#include "emulator/suites/suite_tables.h"

namespace emulator {

namespace {

struct Stream {
    PF_ParamIndex index;
};

HandleTable<Stream>& streams() {
    static HandleTable<Stream> table("stream");
    return table;
}

Stream* liveStream(HostServices& host, AEGP_StreamRefH stream, const char* function) {
    Stream* s = streams().find(stream);
    if (!s) host.violation(std::string(function) + " of a stream the host did not issue or already disposed");
    return s;
}

A_Err getNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index, AEGP_StreamRefH* stream) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_GetNewEffectStreamByIndex", "", index)) return fault;
    if (!effectRefs().find(effect)) {
        host.violation("AEGP_GetNewEffectStreamByIndex on an effect reference that is not live");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index < 0 || index >= host.params().count()) {
        host.violation("AEGP_GetNewEffectStreamByIndex of index " + std::to_string(index) + ", out of range");
        return PF_Err_INVALID_INDEX;
    }
    if (!stream) return PF_Err_BAD_CALLBACK_PARAM;
    *stream = reinterpret_cast<AEGP_StreamRefH>(streams().issue(Stream{index}, host.ledger()));
    return PF_Err_NONE;
}

A_Err disposeStream(AEGP_StreamRefH stream) {
    HostServices& host = HostServices::active();
    const PF_Err fault = host.enterCall("AEGP_DisposeStream");
    if (!streams().dispose(stream, host.ledger())) {
        host.violation("AEGP_DisposeStream of a stream the host did not issue or already disposed");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return fault;
}

A_Err setDynamicStreamFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean, A_Boolean set) {
    HostServices& host = HostServices::active();
    Stream* s = liveStream(host, stream, "AEGP_SetDynamicStreamFlag");
    if (const PF_Err fault = host.enterCall("AEGP_SetDynamicStreamFlag", set ? "set" : "clear", s ? s->index : -1))
        return fault;
    if (!s) return PF_Err_BAD_CALLBACK_PARAM;
    if (flag != AEGP_DynStreamFlag_HIDDEN) {
        host.violation("AEGP_SetDynamicStreamFlag of a flag the emulator does not keep");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    host.panel().at(s->index).hidden = set != 0;
    return PF_Err_NONE;
}

A_Err getStreamNumKFs(AEGP_StreamRefH stream, A_long* count) {
    HostServices& host = HostServices::active();
    Stream* s = liveStream(host, stream, "AEGP_GetStreamNumKFs");
    if (const PF_Err fault = host.enterCall("AEGP_GetStreamNumKFs", "", s ? s->index : -1)) return fault;
    if (!s || !count) return PF_Err_BAD_CALLBACK_PARAM;
    *count = host.params().keyframeCount(s->index);
    return PF_Err_NONE;
}

PF_Err updateParamUI(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_UpdateParamUI", def ? def->name : "", index)) return fault;
    if (effect_ref != host.effectRef()) host.violation("PF_UpdateParamUI with an effect_ref the host did not pass");
    if (index <= 0 || index >= host.params().count()) {
        host.violation("PF_UpdateParamUI of index " + std::to_string(index) + ", out of range");
        return PF_Err_INVALID_INDEX;
    }
    if (!def) return PF_Err_BAD_CALLBACK_PARAM;
    if (def->param_type != host.params().definition(index).param_type) {
        host.violation("PF_UpdateParamUI of index " + std::to_string(index) + " with another parameter type");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    PanelState& state = host.panel().at(index);
    state.disabled = (def->ui_flags & PF_PUI_DISABLED) != 0;
    state.name.assign(def->name, strnlen(def->name, sizeof def->name));
    return PF_Err_NONE;
}

const AEGP_StreamSuite7 streamTable{getNewEffectStreamByIndex, disposeStream};
const AEGP_DynamicStreamSuite2 dynamicTable{setDynamicStreamFlag};
const AEGP_KeyframeSuite4 keyframeTable{getStreamNumKFs};
const PF_ParamUtilsSuite3 paramUtilsTable{updateParamUI};

}  // namespace

const AEGP_StreamSuite7* streamSuite() { return &streamTable; }
const AEGP_DynamicStreamSuite2* dynamicStreamSuite() { return &dynamicTable; }
const AEGP_KeyframeSuite4* keyframeSuite() { return &keyframeTable; }
const PF_ParamUtilsSuite3* paramUtilsSuite() { return &paramUtilsTable; }

}  // namespace emulator

// Parameter streams and the panel: hiding streams, counting keyframes, and the
// effect's changes to a parameter's look (greyed out, renamed).
#include "emulator/suites/stream_suites.h"

#include <cstring>

#include "emulator/host_call.h"
#include "emulator/host_handles.h"
#include "emulator/param_checks.h"

namespace emulator {

namespace {

// The call log shows which parameter a stream call is about.
A_long streamIndex(const HostCall& call, AEGP_StreamRefH stream) {
    // peek() is not given the call, so it cannot report a violation against it; judging the handle
    // is left to run, which uses live(). An unknown handle is noted as -1, the value that stands
    // for no index.
    const StreamRef* s = call.host.handles().streams.peek(stream);
    return s ? s->index : -1;
}

struct GetNewEffectStreamByIndex {
    static constexpr const char* name = "AEGP_GetNewEffectStreamByIndex";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, AEGP_PluginID, AEGP_EffectRefH, PF_ParamIndex index, AEGP_StreamRefH*) {
        return {"", index};
    }
    // A stream stores nothing but the parameter index, and later calls use that index to reach the
    // panel state or the keyframes. The effect reference must still be live when the stream is
    // made, but the stream does not keep it.
    static A_Err run(const HostCall& call, AEGP_PluginID plugin, AEGP_EffectRefH effect, PF_ParamIndex index,
                     AEGP_StreamRefH* stream) {
        if (!call.noPluginId(plugin)) return PF_Err_BAD_CALLBACK_PARAM;
        if (!call.host.handles().effectRefs.live(effect, call)) return PF_Err_BAD_CALLBACK_PARAM;
        // With 5 parameters, 0 to 4 pass. The calls that take a stream do not check its index
        // again, so they depend on this test.
        if (index < 0 || index >= call.host.params().count()) {
            call.violation("of index " + std::to_string(index) + ", out of range");
            return PF_Err_INVALID_INDEX;
        }
        // This is the last check before the stream is issued, so a refused call leaves no stream
        // to dispose of.
        if (!stream) return PF_Err_BAD_CALLBACK_PARAM;
        *stream = reinterpret_cast<AEGP_StreamRefH>(call.host.handles().streams.issue(StreamRef{index}, call.ledger()));
        return PF_Err_NONE;
    }
};

struct DisposeStream {
    static constexpr const char* name = "AEGP_DisposeStream";
    static constexpr OnFault onFault = OnFault::Release;
    static A_Err run(const HostCall& call, AEGP_StreamRefH stream) {
        return call.host.handles().streams.dispose(stream, call) ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
    }
};

struct SetDynamicStreamFlag {
    static constexpr const char* name = "AEGP_SetDynamicStreamFlag";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall& call, AEGP_StreamRefH stream, AEGP_DynStreamFlags, A_Boolean, A_Boolean set) {
        return {set ? "set" : "clear", streamIndex(call, stream)};
    }
    // The two neighbouring booleans have the same type, so swapping them would still compile: the
    // first is about undo, the second says whether to set or clear the flag.
    static A_Err run(const HostCall& call, AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean undoable,
                     A_Boolean set) {
        StreamRef* s = call.host.handles().streams.live(stream, call);
        if (!s) return PF_Err_BAD_CALLBACK_PARAM;
        // This is a comparison for equality and not a bit test, so the hidden flag combined with
        // another flag is refused too.
        if (flag != AEGP_DynStreamFlag_HIDDEN) {
            call.violation("of a flag the emulator does not keep");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Hiding is presentation, never a step the user could undo.
        if (undoable) {
            call.violation("with undo on");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Any non-zero value hides the parameter and 0 shows it again. The state belongs to the
        // parameter and not to the stream, so it outlasts the stream's disposal.
        call.host.panel().at(s->index).hidden = set != 0;
        return PF_Err_NONE;
    }
};

struct GetStreamNumKFs {
    static constexpr const char* name = "AEGP_GetStreamNumKFs";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall& call, AEGP_StreamRefH stream, A_long*) {
        return {"", streamIndex(call, stream)};
    }
    static A_Err run(const HostCall& call, AEGP_StreamRefH stream, A_long* count) {
        StreamRef* s = call.host.handles().streams.live(stream, call);
        if (!s || !count) return PF_Err_BAD_CALLBACK_PARAM;
        *count = call.host.params().keyframeCount(s->index);
        return PF_Err_NONE;
    }
};

struct UpdateParamUI {
    static constexpr const char* name = "PF_UpdateParamUI";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr, PF_ParamIndex index, const PF_ParamDef* def) {
        return {def ? paramName(*def) : "", index};
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_ParamIndex index, const PF_ParamDef* def) {
        const std::string which = "of index " + std::to_string(index);
        // Index 0 is refused here, although GetNewEffectStreamByIndex accepts it. With 5
        // parameters, 1 to 4 pass.
        if (index <= 0 || index >= call.host.params().count()) {
            call.violation(which + ", out of range");
            return PF_Err_INVALID_INDEX;
        }
        if (!def) return PF_Err_BAD_CALLBACK_PARAM;
        // The pushed copy may change how a parameter looks but not what kind it is, so its type
        // must equal that of the host's own definition.
        if (def->param_type != call.host.params().definition(index).param_type) {
            call.violation(which + " with another parameter type");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (!(def->flags & PF_ParamFlag_COLLAPSE_TWIRLY)) {
            call.violation(which + " without PF_ParamFlag_COLLAPSE_TWIRLY on the pushed copy");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Nothing is written until every check has passed. Both fields are overwritten on each
        // push, so a copy without PF_PUI_DISABLED enables the parameter again, and the name is
        // replaced even if the effect only meant to grey it out. The hidden state is left alone;
        // SetDynamicStreamFlag sets that.
        PanelState& state = call.host.panel().at(index);
        state.disabled = (def->ui_flags & PF_PUI_DISABLED) != 0;
        state.name = paramName(*def);
        return PF_Err_NONE;
    }
};

const AEGP_StreamSuite7 streamTable{hostCallback<GetNewEffectStreamByIndex>, hostCallback<DisposeStream>};
const AEGP_DynamicStreamSuite2 dynamicTable{hostCallback<SetDynamicStreamFlag>};
const AEGP_KeyframeSuite4 keyframeTable{hostCallback<GetStreamNumKFs>};
const PF_ParamUtilsSuite3 paramUtilsTable{hostCallback<UpdateParamUI>};

}  // namespace

const AEGP_StreamSuite7* streamSuite() { return &streamTable; }
const AEGP_DynamicStreamSuite2* dynamicStreamSuite() { return &dynamicTable; }
const AEGP_KeyframeSuite4* keyframeSuite() { return &keyframeTable; }
const PF_ParamUtilsSuite3* paramUtilsSuite() { return &paramUtilsTable; }

}  // namespace emulator

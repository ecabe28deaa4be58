#include "host/update_params_ui.h"

#include <cstring>

#include "params/param_index.h"

namespace {

constexpr const char* orderNeedsStaggerName = "Order Modifier (Needs Stagger)";
// The enabled name is what stored projects and users have always seen, spelling included.
constexpr const char* orderEnabledName = "Order Modifider";

bool checkboxOn(PF_ParamDef* params[], int index) { return params[index]->u.bd.value != 0; }

// Disposes a stream on the way out of a throw; the normal path disposes it itself.
PF_Err disposeStreamAfter(AEGP_SuiteHandler* suites, AEGP_StreamRefH stream, PF_Err (*step)(AEGP_SuiteHandler*, AEGP_StreamRefH, void*),
                          void* context) {
    PF_Err err;
    try {
        err = step(suites, stream, context);
    } catch (...) {
        suites->StreamSuite7()->AEGP_DisposeStream(stream);
        throw;
    }
    const PF_Err disposeErr = suites->StreamSuite7()->AEGP_DisposeStream(stream);
    return err ? err : disposeErr;
}

PF_Err completionKeyframeCount(AEGP_SuiteHandler* suites, AEGP_EffectRefH effect, A_long* count) {
    AEGP_StreamRefH stream = nullptr;
    PF_Err err = suites->StreamSuite7()->AEGP_GetNewEffectStreamByIndex(0, effect, paramCompletion, &stream);
    if (err) return err;
    return disposeStreamAfter(
        suites, stream,
        [](AEGP_SuiteHandler* s, AEGP_StreamRefH st, void* out) -> PF_Err {
            return s->KeyframeSuite4()->AEGP_GetStreamNumKFs(st, static_cast<A_long*>(out));
        },
        count);
}

// Disposes the effect reference if a thrown code leaves the update early. It holds
// the suite that disposes it from before the reference exists, so that a missing
// suite fails with nothing to dispose and the way out needs no suite of its own.
class EffectRefGuard {
public:
    explicit EffectRefGuard(const AEGP_EffectSuite2* suite) : suite_(suite) {}
    ~EffectRefGuard() {
        if (effect) suite_->AEGP_DisposeEffect(effect);
    }
    EffectRefGuard(const EffectRefGuard&) = delete;
    EffectRefGuard& operator=(const EffectRefGuard&) = delete;

    PF_Err dispose() {
        const PF_Err err = suite_->AEGP_DisposeEffect(effect);
        effect = nullptr;
        return err;
    }
    AEGP_EffectRefH effect = nullptr;

private:
    const AEGP_EffectSuite2* suite_;
};

}  // namespace

PF_Err disableParam(PF_InData* in_data, AEGP_SuiteHandler* suites, PF_ParamDef* params[], int type, int index,
                    unsigned char disabled) {
    return disableParam(in_data, suites, params, type, index, disabled, nullptr, nullptr);
}

PF_Err disableParam(PF_InData* in_data, AEGP_SuiteHandler* suites, PF_ParamDef* params[], int type, int index,
                    unsigned char disabled, const char* disabledName, const char* enabledName) {
    PF_ParamDef def = *params[index];
    def.param_type = type;
    def.flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
    if (disabled)
        def.ui_flags |= PF_PUI_DISABLED;
    else
        def.ui_flags &= ~PF_PUI_DISABLED;
    if (disabledName && enabledName) {
        const char* name = disabled ? disabledName : enabledName;
        std::strncpy(def.name, name, sizeof(def.name) - 1);
        def.name[sizeof(def.name) - 1] = '\0';
    }
    return suites->ParamUtilsSuite3()->PF_UpdateParamUI(in_data->effect_ref, index, &def);
}

PF_Err hideStream(AEGP_SuiteHandler* suites, int index, AEGP_EffectRefH* effect, unsigned char hide) {
    AEGP_StreamRefH stream = nullptr;
    const PF_Err err = suites->StreamSuite7()->AEGP_GetNewEffectStreamByIndex(0, *effect, index, &stream);
    if (err) return err;
    return disposeStreamAfter(
        suites, stream,
        [](AEGP_SuiteHandler* s, AEGP_StreamRefH st, void* hideFlag) -> PF_Err {
            return s->DynamicStreamSuite2()->AEGP_SetDynamicStreamFlag(
                st, AEGP_DynStreamFlag_HIDDEN, false, *static_cast<unsigned char*>(hideFlag));
        },
        &hide);
}

PF_Err updateParamsUi(PF_InData* in_data, PF_ParamDef* params[]) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    EffectRefGuard effectRef(suites.EffectSuite2());
    AEGP_EffectRefH& effect = effectRef.effect;

    PF_Err err = suites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &effect);

    AEGP_LayerH layer = nullptr;
    AEGP_ObjectType objectType = 0;
    if (!err) err = suites.PFInterfaceSuite1()->AEGP_GetEffectLayer(in_data->effect_ref, &layer);
    if (!err) err = suites.LayerSuite11()->AEGP_GetLayerObjectType(layer, &objectType);

    if (!err) err = hideStream(&suites, paramMask, &effect, objectType == AEGP_ObjectType_TEXT);
    if (!err) err = hideStream(&suites, paramMode, &effect, true);
    if (!err) err = hideStream(&suites, paramOriginalPathStyle, &effect, true);

    const unsigned char originalPathOff = !checkboxOn(params, paramOriginalPathEnable);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_CHECKBOX, paramOriginalPathAnimate, originalPathOff);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_FLOAT_SLIDER, paramOriginalPathWidth, originalPathOff);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_COLOR, paramOriginalPathColor, originalPathOff);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_FLOAT_SLIDER, paramOriginalPathOpacity, originalPathOff);

    if (!err) err = hideStream(&suites, paramOriginalPathAnimate, &effect, !checkboxOn(params, paramAnimationEnable));
    if (!err) err = hideStream(&suites, paramCapColor, &effect, checkboxOn(params, paramInheritHandleColor));

    A_long keyframes = 0;
    if (!err) err = completionKeyframeCount(&suites, effect, &keyframes);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_FLOAT_SLIDER, paramStagger, keyframes < 2);

    // A stagger that is not a number fails the comparison and counts as none.
    const bool staggered = params[paramStagger]->u.fs_d.value > 0;
    if (!err)
        err = disableParam(in_data, &suites, params, PF_Param_POPUP, paramOrderModifier, !staggered,
                           orderNeedsStaggerName, orderEnabledName);

    if (effect) {
        const PF_Err disposeErr = effectRef.dispose();
        if (!err) err = disposeErr;
    }
    return err;
}

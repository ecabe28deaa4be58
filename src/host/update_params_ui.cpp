#include "host/update_params_ui.h"

#include <cstring>

#include "base/first_error.h"
#include "base/scoped_owner.h"
#include "params/param_index.h"

namespace {

// Shown while greyed out, so the panel itself tells the user what to change.
constexpr const char* orderNeedsStaggerName = "Order Modifier (Needs Stagger)";
// The enabled name is what stored projects and users have always seen, spelling included.
constexpr const char* orderEnabledName = "Order Modifider";

bool checkboxOn(PF_ParamDef* params[], int index) { return params[index]->u.bd.value != 0; }

// Runs `use` on the stream of parameter `index`: the stream lives only as long as
// this call and is disposed once it was obtained, whatever `use` returned or threw.
template <typename Use>
PF_Err withStream(AEGP_SuiteHandler* suites, AEGP_EffectRefH effect, int index, Use use) {
    const AEGP_StreamSuite7* streams = suites->StreamSuite7();
    AEGP_StreamRefH obtained = nullptr;
    PF_Err err = streams->AEGP_GetNewEffectStreamByIndex(0, effect, index, &obtained);
    if (err) return err;
    ScopedOwner stream(obtained, [streams](AEGP_StreamRefH s) { return streams->AEGP_DisposeStream(s); });
    // If `use` throws, the owner's destructor disposes the stream; on a normal return the explicit
    // release below lets the disposal result reach `err` as well.
    err = use(obtained);
    keepFirst(err, stream.release());
    return err;
}

PF_Err completionKeyframeCount(AEGP_SuiteHandler* suites, AEGP_EffectRefH effect, A_long* count) {
    return withStream(suites, effect, paramCompletion, [&](AEGP_StreamRefH stream) {
        return suites->KeyframeSuite4()->AEGP_GetStreamNumKFs(stream, count);
    });
}

}  // namespace

PF_Err disableParam(PF_InData* in_data, AEGP_SuiteHandler* suites, PF_ParamDef* params[], int type, int index,
                    unsigned char disabled) {
    return disableParam(in_data, suites, params, type, index, disabled, nullptr, nullptr);
}

PF_Err disableParam(PF_InData* in_data, AEGP_SuiteHandler* suites, PF_ParamDef* params[], int type, int index,
                    unsigned char disabled, const char* disabledName, const char* enabledName) {
    // Works on a copy, so the caller's params entry keeps its flags and name for the rules
    // evaluated after this one.
    PF_ParamDef def = *params[index];
    def.param_type = type;
    def.flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
    if (disabled)
        def.ui_flags |= PF_PUI_DISABLED;
    else
        def.ui_flags &= ~PF_PUI_DISABLED;
    // Both names must be given; with either one null the parameter keeps its present name.
    if (disabledName && enabledName) {
        const char* name = disabled ? disabledName : enabledName;
        std::strncpy(def.name, name, sizeof(def.name) - 1);
        // strncpy writes no terminator when the name fills the space it was given, so the last
        // byte is set by hand.
        def.name[sizeof(def.name) - 1] = '\0';
    }
    return suites->ParamUtilsSuite3()->PF_UpdateParamUI(in_data->effect_ref, index, &def);
}

PF_Err hideStream(AEGP_SuiteHandler* suites, int index, AEGP_EffectRefH* effect, unsigned char hide) {
    return withStream(suites, *effect, index, [&](AEGP_StreamRefH stream) {
        // The false argument marks the change as not undoable, so a panel refresh adds no undo
        // step.
        return suites->DynamicStreamSuite2()->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false,
                                                                        hide);
    });
}

PF_Err updateParamsUi(PF_InData* in_data, PF_ParamDef* params[]) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // Held from before the reference exists, so that a host without it fails with
    // nothing to dispose and the disposal needs no suite of its own.
    const AEGP_EffectSuite2* effects = suites.EffectSuite2();
    AEGP_EffectRefH effect = nullptr;
    PF_Err err = suites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &effect);
    // Ownership follows the pointer and not `err`: a reference that was handed out is disposed
    // even if the call also reported an error.
    ScopedOwner ownedEffect(
        effect, [effects](AEGP_EffectRefH e) { return effects->AEGP_DisposeEffect(e); }, effect != nullptr);

    AEGP_LayerH layer = nullptr;
    AEGP_ObjectType objectType = 0;
    if (!err) err = suites.PFInterfaceSuite1()->AEGP_GetEffectLayer(in_data->effect_ref, &layer);
    if (!err) err = suites.LayerSuite11()->AEGP_GetLayerObjectType(layer, &objectType);

    // A text layer draws from its own outlines, so the mask choice has no use there.
    if (!err) err = hideStream(&suites, paramMask, &effect, objectType == AEGP_ObjectType_TEXT);
    if (!err) err = hideStream(&suites, paramMode, &effect, true);
    if (!err) err = hideStream(&suites, paramOriginalPathStyle, &effect, true);

    const unsigned char pathOff = !checkboxOn(params, paramOriginalPathEnable);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_CHECKBOX, paramOriginalPathAnimate, pathOff);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_FLOAT_SLIDER, paramOriginalPathWidth, pathOff);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_COLOR, paramOriginalPathColor, pathOff);
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_FLOAT_SLIDER, paramOriginalPathOpacity, pathOff);

    // Independent of the greying above: Animate may be both greyed and hidden. initParams likewise
    // reads it only while animation is enabled.
    if (!err) err = hideStream(&suites, paramOriginalPathAnimate, &effect, !checkboxOn(params, paramAnimationEnable));
    // With inheritance on, initParams takes the handle colour and ignores this one.
    if (!err) err = hideStream(&suites, paramCapColor, &effect, checkboxOn(params, paramInheritHandleColor));

    A_long keyframes = 0;
    if (!err) err = completionKeyframeCount(&suites, effect, &keyframes);
    // With 0 or 1 keyframes Stagger is greyed out; 2 is the first count that enables it.
    if (!err) err = disableParam(in_data, &suites, params, PF_Param_FLOAT_SLIDER, paramStagger, keyframes < 2);

    // A stagger that is not a number fails the comparison and counts as none.
    const bool staggered = params[paramStagger]->u.fs_d.value > 0;
    if (!err)
        err = disableParam(in_data, &suites, params, PF_Param_POPUP, paramOrderModifier, !staggered,
                           orderNeedsStaggerName, orderEnabledName);

    // Released here rather than by the destructor so that a failed disposal can be reported; the
    // held() test is needed because release() may not be called on an empty owner.
    if (ownedEffect.held()) keepFirst(err, ownedEffect.release());
    return err;
}

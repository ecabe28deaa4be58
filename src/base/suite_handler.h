// Suites for the length of one command: each acquired from the basic suite on
// first use, all released when the handler goes out of scope.
#pragma once

#include "hostapi/sp_basic.h"
#include "hostapi/suites.h"

class AEGP_SuiteHandler {
public:
    // Throws PF_Err_BAD_CALLBACK_PARAM when the host passed no basic suite.
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();

    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() { return get<PF_ANSICallbacksSuite1>(ansiSlot); }
    const PF_ParamUtilsSuite3* ParamUtilsSuite3() { return get<PF_ParamUtilsSuite3>(paramUtilsSlot); }
    const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() { return get<AEGP_PFInterfaceSuite1>(pfInterfaceSlot); }
    const AEGP_LayerSuite11* LayerSuite11() { return get<AEGP_LayerSuite11>(layerSlot); }
    const AEGP_StreamSuite7* StreamSuite7() { return get<AEGP_StreamSuite7>(streamSlot); }
    const AEGP_DynamicStreamSuite2* DynamicStreamSuite2() {
        return get<AEGP_DynamicStreamSuite2>(dynamicStreamSlot);
    }
    const AEGP_KeyframeSuite4* KeyframeSuite4() { return get<AEGP_KeyframeSuite4>(keyframeSlot); }
    const AEGP_EffectSuite2* EffectSuite2() { return get<AEGP_EffectSuite2>(effectSlot); }
    const AEGP_TextLayerSuite1* TextLayerSuite1() { return get<AEGP_TextLayerSuite1>(textLayerSlot); }
    const PF_PathQuerySuite1* PathQuerySuite1() { return get<PF_PathQuerySuite1>(pathQuerySlot); }
    const PF_PathDataSuite1* PathDataSuite1() { return get<PF_PathDataSuite1>(pathDataSlot); }
    const PF_WorldSuite2* WorldSuite2() { return get<PF_WorldSuite2>(worldSlot); }
    const PF_WorldTransformSuite1* WorldTransformSuite1() {
        return get<PF_WorldTransformSuite1>(worldTransformSlot);
    }
    const PF_HandleSuite2* HandleSuite2() { return get<PF_HandleSuite2>(handleSlot); }
    const AEGP_IterateSuite1* IterateSuite1() { return get<AEGP_IterateSuite1>(iterateSlot); }

private:
    enum SuiteSlot {
        ansiSlot, paramUtilsSlot, pfInterfaceSlot, layerSlot, streamSlot, dynamicStreamSlot, keyframeSlot,
        effectSlot, textLayerSlot, pathQuerySlot, pathDataSlot, worldSlot, worldTransformSlot, handleSlot,
        iterateSlot, slotCount
    };

    // A suite the host cannot supply ends the command with PF_Err_BAD_CALLBACK_PARAM, thrown.
    [[noreturn]] static void missingSuiteError();

    template <typename Suite>
    const Suite* get(SuiteSlot slot) {
        if (!suites_[slot]) acquire(slot);
        return static_cast<const Suite*>(suites_[slot]);
    }
    void acquire(SuiteSlot slot);

    const SPBasicSuite* basic_;
    const void* suites_[slotCount] = {};
    SuiteSlot order_[slotCount] = {};  // acquisition order, released in reverse
    int acquired_ = 0;
};

// One suite held for a scope, as the render holds the PF World Suite: when the
// host cannot supply it, the message is shown to the user and A_Err_MISSING_SUITE thrown.
template <typename Suite>
class ScopedSuite {
public:
    ScopedSuite(const PF_InData* in_data, const char* name, int32_t version, PF_OutData* out_data,
                const char* message)
        : basic_(in_data->pica_basicP), name_(name), version_(version) {
        const void* suite = nullptr;
        if (!basic_ || basic_->AcquireSuite(name, version, &suite) != kSPNoError || !suite) {
            if (out_data) {
                out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
                copyMessage(out_data->return_msg, message);
            }
            throw static_cast<PF_Err>(A_Err_MISSING_SUITE);
        }
        suite_ = static_cast<const Suite*>(suite);
    }
    ~ScopedSuite() { basic_->ReleaseSuite(name_, version_); }

    ScopedSuite(const ScopedSuite&) = delete;
    ScopedSuite& operator=(const ScopedSuite&) = delete;

    const Suite* operator->() const { return suite_; }
    const Suite* get() const { return suite_; }

private:
    static void copyMessage(A_char* dst, const char* src) {
        int i = 0;
        for (; src && src[i] && i < PF_MAX_EFFECT_MSG_LEN; ++i) dst[i] = src[i];
        dst[i] = '\0';
    }

    const SPBasicSuite* basic_;
    const char* name_;
    int32_t version_;
    const Suite* suite_ = nullptr;
};

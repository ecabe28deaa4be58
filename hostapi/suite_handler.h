// Suites for the length of one command: each acquired from the basic suite on
// first use, all released when the handler goes out of scope.
#pragma once

#include "sp_basic.h"
#include "suites.h"

// A suite the host cannot supply ends the command with this thrown code.
[[noreturn]] void AEGP_MissingSuiteError();

class AEGP_SuiteHandler {
public:
    // Throws PF_Err_BAD_CALLBACK_PARAM when the host passed no basic suite.
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();

    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() { return get<PF_ANSICallbacksSuite1>(ANSI); }
    const PF_ParamUtilsSuite3* ParamUtilsSuite3() { return get<PF_ParamUtilsSuite3>(ParamUtils); }
    const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() { return get<AEGP_PFInterfaceSuite1>(PFInterface); }
    const AEGP_LayerSuite11* LayerSuite11() { return get<AEGP_LayerSuite11>(Layer); }
    const AEGP_StreamSuite7* StreamSuite7() { return get<AEGP_StreamSuite7>(Stream); }
    const AEGP_DynamicStreamSuite2* DynamicStreamSuite2() { return get<AEGP_DynamicStreamSuite2>(DynamicStream); }
    const AEGP_KeyframeSuite4* KeyframeSuite4() { return get<AEGP_KeyframeSuite4>(Keyframe); }
    const AEGP_EffectSuite2* EffectSuite2() { return get<AEGP_EffectSuite2>(Effect); }
    const AEGP_TextLayerSuite1* TextLayerSuite1() { return get<AEGP_TextLayerSuite1>(TextLayer); }
    const PF_PathQuerySuite1* PathQuerySuite1() { return get<PF_PathQuerySuite1>(PathQuery); }
    const PF_PathDataSuite1* PathDataSuite1() { return get<PF_PathDataSuite1>(PathData); }
    const PF_WorldSuite2* WorldSuite2() { return get<PF_WorldSuite2>(World); }
    const PF_WorldTransformSuite1* WorldTransformSuite1() { return get<PF_WorldTransformSuite1>(WorldTransform); }
    const PF_HandleSuite2* HandleSuite2() { return get<PF_HandleSuite2>(Handle); }
    const AEGP_IterateSuite1* IterateSuite1() { return get<AEGP_IterateSuite1>(Iterate); }

private:
    enum SuiteSlot {
        ANSI, ParamUtils, PFInterface, Layer, Stream, DynamicStream, Keyframe, Effect,
        TextLayer, PathQuery, PathData, World, WorldTransform, Handle, Iterate, SlotCount
    };

    template <typename Suite>
    const Suite* get(SuiteSlot slot) {
        if (!suites_[slot]) acquire(slot);
        return static_cast<const Suite*>(suites_[slot]);
    }
    void acquire(SuiteSlot slot);

    const SPBasicSuite* basic_;
    const void* suites_[SlotCount] = {};
    SuiteSlot order_[SlotCount] = {};  // acquisition order, released in reverse
    int acquired_ = 0;
};

// One suite held for a scope, as the render holds the PF World Suite: when the
// host cannot supply it, the message is shown to the user and A_Err_MISSING_SUITE thrown.
template <typename Suite>
class AEFX_SuiteScoper {
public:
    AEFX_SuiteScoper(const PF_InData* in_data, const char* name, int32_t version, PF_OutData* out_data,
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
    ~AEFX_SuiteScoper() { basic_->ReleaseSuite(name_, version_); }

    AEFX_SuiteScoper(const AEFX_SuiteScoper&) = delete;
    AEFX_SuiteScoper& operator=(const AEFX_SuiteScoper&) = delete;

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

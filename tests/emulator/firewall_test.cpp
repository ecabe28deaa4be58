// Every host callback runs through one firewall: it finds the calling host on
// iteration threads too, turns exceptions into violations and error codes, and
// checks the effect_ref the same way everywhere.
#include <functional>
#include <stdexcept>
#include <thread>

#include "host_fixture.h"

namespace {

using emulator::HostServices;
using namespace emulator::testing;

class Firewall : public ::testing::Test {
protected:
    void SetUp() override {
        host.setLayer(smallLayer());
        host.setIterationThreads(4);
        in = host.makeInData();
        suites.basic = in.pica_basicP;
        host.startCommand(PF_Cmd_RENDER);
    }
    void endCommand() {
        suites.releaseAll(host);
        host.endCommand("test");
    }

    HostServices host;
    PF_InData in{};
    Suites suites{};
};

struct IterationJob {
    const PF_WorldSuite2* worlds = nullptr;
    const PF_HandleSuite2* handles = nullptr;
    PF_ProgPtr effectRef = nullptr;
};

TEST_F(Firewall, HostCallsFromIterationThreadsReachTheCallingHost) {
    IterationJob job;
    job.handles = suites.get<PF_HandleSuite2>(kPFHandleSuite, 2);
    const AEGP_IterateSuite1* iterate = suites.get<AEGP_IterateSuite1>(kAEGPIterateSuite, 1);
    const A_Err err = iterate->AEGP_IterateGeneric(16, &job, [](void* refcon, A_long, A_long, A_long) -> A_Err {
        const PF_HandleSuite2* h = static_cast<IterationJob*>(refcon)->handles;
        PF_Handle block = h->host_new_handle(8);
        if (!block) return PF_Err_OUT_OF_MEMORY;
        void* data = h->host_lock_handle(block);
        h->host_unlock_handle(block);
        h->host_dispose_handle(block);
        return data ? PF_Err_NONE : PF_Err_OUT_OF_MEMORY;
    });
    EXPECT_EQ(err, PF_Err_NONE);
    EXPECT_EQ(host.callLog().calls("host_new_handle").size(), 16u);
    endCommand();
    EXPECT_TRUE(host.violations().empty()) << joined(host.violations());
}

// A world too wide for the host's row pitch makes the host's own world code throw.
PF_Err tooWideWorld(const IterationJob& job) {
    PF_EffectWorld world{};
    return job.worlds->PF_NewWorld(job.effectRef, 1 << 29, 1, true, PF_PixelFormat_ARGB32, &world);
}

TEST_F(Firewall, AnExceptionInsideAHostCallOnAnyThreadIsAViolationAndAnErrorCode) {
    IterationJob job;
    job.worlds = suites.get<PF_WorldSuite2>(kPFWorldSuite, 2);
    job.effectRef = in.effect_ref;
    EXPECT_EQ(tooWideWorld(job), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(anyContains(host.violations(), "PF_NewWorld threw inside the host: world too wide"))
        << joined(host.violations());
    host.ledger().clearViolations();

    // The same from an iteration thread, where an escaping exception would end the process.
    const AEGP_IterateSuite1* iterate = suites.get<AEGP_IterateSuite1>(kAEGPIterateSuite, 1);
    const A_Err err = iterate->AEGP_IterateGeneric(3, &job, [](void* refcon, A_long, A_long, A_long) -> A_Err {
        return tooWideWorld(*static_cast<IterationJob*>(refcon));
    });
    EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(anyContains(host.violations(), "PF_NewWorld threw inside the host: world too wide"))
        << joined(host.violations());
    endCommand();
}

TEST_F(Firewall, AnExceptionLeavingAnIterationThreadsCallbackIsAViolationAndAnErrorCode) {
    const AEGP_IterateSuite1* iterate = suites.get<AEGP_IterateSuite1>(kAEGPIterateSuite, 1);
    const A_Err err = iterate->AEGP_IterateGeneric(8, nullptr, [](void*, A_long, A_long i, A_long) -> A_Err {
        if (i == 5) throw std::runtime_error("row 5 went wrong");
        return PF_Err_NONE;
    });
    EXPECT_NE(err, PF_Err_NONE);
    EXPECT_TRUE(anyContains(host.violations(), "row 5 went wrong")) << joined(host.violations());
    endCommand();
}

TEST_F(Firewall, ACallFromAThreadWithoutAHostIsRefusedNotFatal) {
    const PF_HandleSuite2* handles = suites.get<PF_HandleSuite2>(kPFHandleSuite, 2);
    const PF_WorldSuite2* worlds = suites.get<PF_WorldSuite2>(kPFWorldSuite, 2);
    PF_Handle block = reinterpret_cast<PF_Handle>(1);
    PF_Err err = PF_Err_NONE;
    // A thread of the effect's own: no command runs on it, so no host answers there.
    std::thread stray([&] {
        block = handles->host_new_handle(4);
        PF_EffectWorld world{};
        err = worlds->PF_NewWorld(in.effect_ref, 2, 2, true, PF_PixelFormat_ARGB32, &world);
    });
    stray.join();
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(err, PF_Err_INVALID_CALLBACK);
    EXPECT_TRUE(host.callLog().calls("host_new_handle").empty());
    endCommand();
}

struct ForeignRefCall {
    const char* function;
    std::function<PF_Err(Suites&, PF_InData&, PF_ProgPtr)> call;
};

const ForeignRefCall foreignRefCalls[] = {
    {"checkout_param",
     [](Suites&, PF_InData& in, PF_ProgPtr ref) {
         PF_ParamDef def{};
         return in.inter.checkout_param(ref, 0, 0, 100, 2400, &def);
     }},
    {"checkin_param",
     [](Suites&, PF_InData& in, PF_ProgPtr ref) {
         PF_ParamDef def{};
         return in.inter.checkin_param(ref, &def);
     }},
    {"add_param",
     [](Suites&, PF_InData& in, PF_ProgPtr ref) {
         PF_ParamDef def{};
         def.param_type = PF_Param_FLOAT_SLIDER;
         return in.inter.add_param(ref, -1, &def);
     }},
    {"copy",
     [](Suites&, PF_InData& in, PF_ProgPtr ref) { return in.utils->copy(ref, nullptr, nullptr, nullptr, nullptr); }},
    {"fill", [](Suites&, PF_InData& in, PF_ProgPtr ref) { return in.utils->fill(ref, nullptr, nullptr, nullptr); }},
    {"PF_UpdateParamUI",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_ParamDef def{};
         return s.get<PF_ParamUtilsSuite3>(kPFParamUtilsSuite, 3)->PF_UpdateParamUI(ref, 0, &def);
     }},
    {"AEGP_GetEffectLayer",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         AEGP_LayerH layer = nullptr;
         return s.get<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, 1)->AEGP_GetEffectLayer(ref, &layer);
     }},
    {"AEGP_GetNewEffectForEffect",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         AEGP_EffectRefH effect = nullptr;
         return s.get<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, 1)->AEGP_GetNewEffectForEffect(0, ref, &effect);
     }},
    {"PF_CheckoutPath",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_PathOutlinePtr path = nullptr;
         return s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckoutPath(ref, 1, 0, 100, 2400, &path);
     }},
    {"PF_CheckinPath",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         return s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(ref, 1, true, nullptr);
     }},
    {"PF_PathIsOpen",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_Boolean open = 0;
         return s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathIsOpen(ref, nullptr, &open);
     }},
    {"PF_PathNumSegments",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         A_long n = 0;
         return s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathNumSegments(ref, nullptr, &n);
     }},
    {"PF_PathVertexInfo",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_PathVertex v{};
         return s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathVertexInfo(ref, nullptr, 0, &v);
     }},
    {"PF_PathPrepareSegLength",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_PathSegPrepPtr prep = nullptr;
         return s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathPrepareSegLength(ref, nullptr, 0, 100, &prep);
     }},
    {"PF_PathGetSegLength",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_PathSegPrepPtr prep = nullptr;
         PF_FpLong length = 0;
         return s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathGetSegLength(ref, nullptr, 0, &prep, &length);
     }},
    {"PF_PathCleanupSegLength",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_PathSegPrepPtr prep = nullptr;
         return s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathCleanupSegLength(ref, nullptr, 0, &prep);
     }},
    {"PF_NewWorld",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_EffectWorld world{};
         return s.get<PF_WorldSuite2>(kPFWorldSuite, 2)->PF_NewWorld(ref, 2, 2, true, PF_PixelFormat_ARGB32, &world);
     }},
    {"PF_DisposeWorld",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         return s.get<PF_WorldSuite2>(kPFWorldSuite, 2)->PF_DisposeWorld(ref, nullptr);
     }},
    {"transfer_rect",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         PF_CompositeMode mode{};
         return s.get<PF_WorldTransformSuite1>(kPFWorldTransformSuite, 1)
             ->transfer_rect(ref, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, nullptr, &mode, nullptr,
                             0, 0, nullptr);
     }},
};

class ForeignEffectRef : public Firewall, public ::testing::WithParamInterface<ForeignRefCall> {};

// Every call that takes an effect_ref refuses one this host did not pass, in the same words.
TEST_P(ForeignEffectRef, IsRefusedAsABadArgument) {
    HostServices other;
    const PF_ProgPtr foreign = other.effectRef();
    host.makeActive();
    EXPECT_EQ(GetParam().call(suites, in, foreign), PF_Err_BAD_CALLBACK_PARAM);
    const std::string expected = std::string(GetParam().function) + " with an effect_ref the host did not pass";
    EXPECT_TRUE(anyContains(host.violations(), expected)) << joined(host.violations());
    host.ledger().clearViolations();
    endCommand();
    EXPECT_TRUE(host.violations().empty()) << "the refused call acquired something:" << joined(host.violations());
}

INSTANTIATE_TEST_SUITE_P(Calls, ForeignEffectRef, ::testing::ValuesIn(foreignRefCalls),
                         [](const auto& info) { return caseName(info.param.function); });

}  // namespace

// Every host callback runs through one firewall: it checks the effect_ref the
// same way everywhere.
#include <functional>
#include <string>

#include "host_fixture.h"

namespace emulator::testing {
namespace {

// One host callback to be tried with an effect_ref that belongs to another host.
struct ForeignRefCall {
    // Must be spelled as the host writes it in its violation, because the expected message is
    // built from it. It also names the test case, so each entry needs its own.
    const char* function;
    // Makes the call with the given ref and returns its error code. Callbacks are reached either
    // through the suites or through the function tables in PF_InData, so both are passed and each
    // entry uses the one it needs.
    std::function<PF_Err(Suites&, PF_InData&, PF_ProgPtr)> call;
};

// To cover another callback that takes an effect_ref, add an entry here; the test body needs no
// change. Many entries pass null for worlds, paths or rects, so the ref has to be refused before
// those arguments are used: the test expects the complaint to be about the ref.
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
         // A real parameter type is set, so the ref is what the host has to object to.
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
         // Suites are asked for by name and version, and the struct type in the template argument
         // has to agree with that version.
         return s.get<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, 1)->AEGP_GetEffectLayer(ref, &layer);
     }},
    {"AEGP_GetNewEffectForEffect",
     [](Suites& s, PF_InData&, PF_ProgPtr ref) {
         AEGP_EffectRefH effect = nullptr;
         // The leading 0 is the plugin id; the effect_ref is the second argument here, unlike in
         // the other entries.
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
         // The preparation handle stays null, since no earlier call with this ref could have
         // supplied one.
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
         // Apart from the ref this is a valid request for a 2x2 world. If it were granted, the
         // world would be left undisposed, which the end of the test looks for.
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

// Joins the rendering host fixture, which supplies host, suites, in and endCommand, with one table
// entry for each test.
class ForeignEffectRef : public RenderingHost, public ::testing::WithParamInterface<ForeignRefCall> {};

// Every call that takes an effect_ref refuses one this host did not pass, in the same words.
TEST_P(ForeignEffectRef, IsRefusedAsABadArgument) {
    // A second host gives a ref that is real but not ours, a stricter check than null or a made-up
    // pointer. It has to outlive the call below.
    HostServices other;
    const PF_ProgPtr foreign = other.effectRef();
    // The call must be handled by the fixture's host and not by the second one, because the
    // violations read below are those of the fixture's host.
    host.makeActive();
    // The error code alone would not say which argument was refused, so the message is checked as
    // well.
    EXPECT_EQ(GetParam().call(suites, in, foreign), PF_Err_BAD_CALLBACK_PARAM);
    const std::string expected = std::string(GetParam().function) + " with an effect_ref the host did not pass";
    EXPECT_TRUE(anyContains(host.violations(), expected)) << joined(host.violations());
    // Drops the expected refusal, so that the list checked at the end holds only what ending the
    // command adds.
    host.ledger().clearViolations();
    // Ending the command makes the host report what is still held. A refused checkout or
    // allocation must have left nothing behind, so the list has to stay empty.
    endCommand();
    EXPECT_TRUE(host.violations().empty()) << "the refused call acquired something:" << joined(host.violations());
}

// Names each test after its function instead of a number, so a failure points at the callback.
// GoogleTest requires these names to be unique.
INSTANTIATE_TEST_SUITE_P(Calls, ForeignEffectRef, ::testing::ValuesIn(foreignRefCalls),
                         [](const auto& info) { return caseName(info.param.function); });

}  // namespace
}  // namespace emulator::testing

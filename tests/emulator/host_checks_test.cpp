// The emulator holds an effect to the host's rules: every bad call is recorded.
#include <cstring>
#include <functional>
#include <memory>

#include "host_fixture.h"

namespace emulator::testing {
namespace {

// Runs each bad call in the table against a fresh host and looks for the violation text it must
// leave. A case gets a host with one slider and one triangular mask, already inside a command, and
// breaks a single rule through the suites or the in_data callbacks. The test then releases the
// suites, ends the command and searches the host's recorded violations, so a fault may show during
// the call or only when the command ends. The helpers ahead of the table build the arguments, and
// most of the checks on returned errors sit inside the cases. A separate test at the end covers
// which host is active on a thread as hosts are destroyed.
struct BadCall {
    const char* name;
    // Returns void because gtest's ASSERT macros need it. A failed ASSERT leaves only the lambda;
    // the test body goes on to end the command and search the violations.
    std::function<void(HostServices&, PF_InData&, Suites&)> call;
    // It is matched as a substring, so a case may record further violations without failing.
    const char* violation;  // a part of the recorded text
};

// The error code is not checked here, since cases also pass ids the layer does not have. Id 1 is
// the triangle; for id 7 the path stays null, and the cases check that themselves.
PF_PathOutlinePtr checkoutMask(PF_InData& in, Suites& suites, PF_PathID id) {
    PF_PathOutlinePtr path = nullptr;
    suites.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckoutPath(in.effect_ref, id, 0, 100, 2400, &path);
    return path;
}

// A plug-in id other than 0 is itself a violation, so cases about something else keep the default.
// The caller disposes the result with disposeEffect.
AEGP_EffectRefH effectRef(PF_InData& in, Suites& s, AEGP_PluginID plugin = 0) {
    AEGP_EffectRefH effect = nullptr;
    s.get<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, 1)->AEGP_GetNewEffectForEffect(plugin, in.effect_ref, &effect);
    return effect;
}

// Accepts null, which effectRef returns when the host gives no reference, so a refused call does
// not add a second fault here.
void disposeEffect(Suites& s, AEGP_EffectRefH effect) {
    if (effect) s.get<AEGP_EffectSuite2>(kAEGPEffectSuite, 2)->AEGP_DisposeEffect(effect);
}

// Adds a definition the way parameter set-up does, in a set-up command of its own.
void addInSetup(HostServices& h, PF_InData& in, PF_ParamDef def) {
    // This command is not ended here. The endCommand in the test body ends it, and that is when a
    // group left open is reported.
    h.startCommand(PF_Cmd_PARAMS_SETUP);
    // The result is ignored: these cases are judged by the recorded text. `def` is a copy because
    // add_param takes a pointer to a definition that may be written to.
    in.inter.add_param(in.effect_ref, -1, &def);
}

// The choice count and the choice string are given separately so that a case can make them
// disagree: 2 with "A|B|C" declares two choices where the string holds three. Choices count from
// 1, so default 4 of 3 is past the end, and default 2 of "A|(-|C" lands on the separator "(-".
PF_ParamDef popup(A_short choices, const char* names, A_short dephault) {
    PF_ParamDef def{};
    def.param_type = PF_Param_POPUP;
    // The expected violation texts quote this name.
    std::strcpy(def.name, "Popup");
    def.u.pd.num_choices = choices;
    def.u.pd.u.namesptr = names;
    def.u.pd.value = def.u.pd.dephault = dephault;
    return def;
}

// Everything but the type stays zero, including the name, so a case sets only the fields its fault
// needs.
PF_ParamDef ofType(PF_ParamType type) {
    PF_ParamDef def{};
    def.param_type = type;
    return def;
}

// Each row stands alone, as the test builds a new host for it. Apart from its one fault, a case
// gives back what it took, so that the expected text is not buried under leaks. Parameter 0 is the
// input layer and parameter 1 the slider added by the test, which is why count() is 2 before a
// case adds anything.
const BadCall badCalls[] = {
    {"unknown suite released", [](HostServices&, PF_InData&, Suites& s) { s.basic->ReleaseSuite("No Such Suite", 1); },
     "ReleaseSuite of a suite not held"},
    {"suite released twice",
     [](HostServices&, PF_InData&, Suites& s) {
         // One acquire is followed by two releases: the first drops the only hold, and the second
         // finds none.
         s.get<PF_ANSICallbacksSuite1>(kPFANSISuite, 1);
         s.basic->ReleaseSuite(kPFANSISuite, 1);
         s.basic->ReleaseSuite(kPFANSISuite, 1);
     },
     "ReleaseSuite of a suite not held"},
    {"parameter index out of range",
     [](HostServices&, PF_InData& in, Suites&) {
         PF_ParamDef def{};
         // Only indexes 0 and 1 exist. The call must fail as well as be recorded, so an effect
         // that ignores the log still sees the error.
         EXPECT_EQ(in.inter.checkout_param(in.effect_ref, 99, 0, 100, 2400, &def), PF_Err_INVALID_INDEX);
         in.inter.checkin_param(in.effect_ref, &def);
     },
     "index 99, outside"},
    {"check-in of a definition never checked out",
     [](HostServices&, PF_InData& in, Suites&) {
         PF_ParamDef def{};
         // The definition is zeroed and was never filled by a check-out, so the host has nothing
         // to match it with.
         in.inter.checkin_param(in.effect_ref, &def);
     },
     "never checked out"},
    {"off-time check-out without wide time input",
     [](HostServices& h, PF_InData& in, Suites&) {
         // Changed after makeInData and after the command has started, so the setting has to be
         // read when the check-out is made.
         h.settings().wideTimeInput = false;
         PF_ParamDef def{};
         // The requested time is 100 units at scale 2400 before the current one, a 24th of a
         // second. Parameter 1 is a valid index, which leaves the time as the only fault.
         EXPECT_NE(in.inter.checkout_param(in.effect_ref, 1, in.current_time - 100, 100, 2400, &def), PF_Err_NONE);
         in.inter.checkin_param(in.effect_ref, &def);
     },
     "without PF_OutFlag_WIDE_TIME_INPUT"},
    {"vertex index past the last",
     [](HostServices&, PF_InData& in, Suites& s) {
         PF_PathOutlinePtr path = checkoutMask(in, s, 1);
         PF_PathVertex v{};
         // The triangle has three segments, and its closed path counts the closing point as a
         // vertex of its own. Indexes 0 to 3 are therefore valid, and 4 is the first one past the
         // end.
         EXPECT_EQ(s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathVertexInfo(in.effect_ref, path, 4, &v),
                   PF_Err_INVALID_INDEX);
         s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(in.effect_ref, 1, true, path);
     },
     "vertex 4, past the last (3)"},
    {"the null path of an unknown mask id read",
     [](HostServices&, PF_InData& in, Suites& s) {
         PF_PathOutlinePtr path = checkoutMask(in, s, 7);
         EXPECT_EQ(path, nullptr);
         A_long segments = 0;
         s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathNumSegments(in.effect_ref, path, &segments);
         // A check-out that gave null still counts as held, as the next case shows, so it is
         // checked in under id 7 to leave only the read as the fault.
         s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(in.effect_ref, 7, true, path);
     },
     "PF_PathNumSegments of a path that is not checked out"},
    {"the null path of an unknown mask id never checked in",
     [](HostServices&, PF_InData& in, Suites& s) { EXPECT_EQ(checkoutMask(in, s, 7), nullptr); },
     "ended still holding checked-out mask 7"},
    {"world the host did not issue",
     [](HostServices&, PF_InData&, Suites& s) {
         std::vector<PF_Pixel> pixels(4);
         PF_EffectWorld fake{};
         // The world is well formed: 2 pixels of 4 bytes make a row of 8, over real memory. Only
         // its origin is wrong, so the host must judge by what it issued and not by the fields.
         fake.data = pixels.data(), fake.width = 2, fake.height = 2, fake.rowbytes = 8;
         PF_PixelFormat format;
         s.get<PF_WorldSuite2>(kPFWorldSuite, 2)->PF_GetPixelFormat(&fake, &format);
     },
     "did not issue or already disposed"},
    {"world disposed twice",
     [](HostServices&, PF_InData& in, Suites& s) {
         const PF_WorldSuite2* worlds = s.get<PF_WorldSuite2>(kPFWorldSuite, 2);
         PF_EffectWorld world{};
         ASSERT_EQ(worlds->PF_NewWorld(in.effect_ref, 4, 4, true, PF_PixelFormat_ARGB32, &world), PF_Err_NONE);
         worlds->PF_DisposeWorld(in.effect_ref, &world);
         // Same variable, second time: the first disposal was proper, and the host must remember
         // that the world is gone.
         worlds->PF_DisposeWorld(in.effect_ref, &world);
     },
     "PF_DisposeWorld of a world the host did not issue or already disposed"},
    {"deep-colour composite whose 16-bit opacity is left at 0",
     [](HostServices&, PF_InData& in, Suites& s) {
         const PF_WorldSuite2* worlds = s.get<PF_WorldSuite2>(kPFWorldSuite, 2);
         PF_EffectWorld src{}, dst{};
         ASSERT_EQ(worlds->PF_NewWorld(in.effect_ref, 4, 4, true, PF_PixelFormat_ARGB64, &src), PF_Err_NONE);
         ASSERT_EQ(worlds->PF_NewWorld(in.effect_ref, 4, 4, true, PF_PixelFormat_ARGB64, &dst), PF_Err_NONE);
         // The fields are set in order: transfer mode, seed, 8-bit opacity, colour only, 16-bit
         // opacity. The worlds are 16 bits deep, so the last one matters: 254 / 255 of 32768 is
         // 32639.5, reported as 32639, while the field says 0.
         PF_CompositeMode mode{PF_Xfer_IN_FRONT, 0, 254, false, 0};
         const PF_Rect whole{0, 0, 4, 4};
         s.get<PF_WorldTransformSuite1>(kPFWorldTransformSuite, 1)
             ->transfer_rect(in.effect_ref, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, &whole, &src, &mode,
                             nullptr, 0, 0, &dst);
         worlds->PF_DisposeWorld(in.effect_ref, &src);
         worlds->PF_DisposeWorld(in.effect_ref, &dst);
     },
     "opacitySu 0 where opacity 254 gives 32639"},
    {"segment preparation used after clean-up",
     [](HostServices&, PF_InData& in, Suites& s) {
         const PF_PathDataSuite1* data = s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1);
         PF_PathOutlinePtr path = checkoutMask(in, s, 1);
         PF_PathSegPrepPtr prep = nullptr;
         ASSERT_EQ(data->PF_PathPrepareSegLength(in.effect_ref, path, 0, 100, &prep), PF_Err_NONE);
         // Clean-up receives the address of `prep` and may change it, so the old value is kept in
         // a second variable for the late use.
         PF_PathSegPrepPtr stale = prep;
         data->PF_PathCleanupSegLength(in.effect_ref, path, 0, &prep);
         PF_FpLong length = 0;
         data->PF_PathGetSegLength(in.effect_ref, path, 0, &stale, &length);
         s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(in.effect_ref, 1, true, path);
     },
     "segment length preparation already disposed"},
    {"a suite still held when the command ends",
     [](HostServices&, PF_InData&, Suites& s) { s.get<PF_ANSICallbacksSuite1>(kPFANSISuite, 1); },
     "ended still holding suite \"PF ANSI Suite\""},

    // Arguments the effect passes with fixed values.
    {"stream flag set with undo on",
     [](HostServices&, PF_InData& in, Suites& s) {
         // The effect reference and the stream are taken properly and disposed at the end, which
         // leaves the undo argument as the only fault.
         AEGP_EffectRefH effect = effectRef(in, s);
         AEGP_StreamRefH stream = nullptr;
         s.get<AEGP_StreamSuite7>(kAEGPStreamSuite, 7)->AEGP_GetNewEffectStreamByIndex(0, effect, 1, &stream);
         EXPECT_EQ(s.get<AEGP_DynamicStreamSuite2>(kAEGPDynamicStreamSuite, 2)
                       ->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, true, true),
                   PF_Err_BAD_CALLBACK_PARAM);
         s.get<AEGP_StreamSuite7>(kAEGPStreamSuite, 7)->AEGP_DisposeStream(stream);
         disposeEffect(s, effect);
     },
     "AEGP_SetDynamicStreamFlag with undo on"},
    {"stream taken with a plug-in id",
     [](HostServices&, PF_InData& in, Suites& s) {
         AEGP_EffectRefH effect = effectRef(in, s);
         AEGP_StreamRefH stream = nullptr;
         // The effect reference was taken with id 0, so only the stream call carries a wrong id.
         EXPECT_EQ(s.get<AEGP_StreamSuite7>(kAEGPStreamSuite, 7)->AEGP_GetNewEffectStreamByIndex(7, effect, 1, &stream),
                   PF_Err_BAD_CALLBACK_PARAM);
         // A refused call may leave the stream null, and disposing that would be a fault of its
         // own.
         if (stream) s.get<AEGP_StreamSuite7>(kAEGPStreamSuite, 7)->AEGP_DisposeStream(stream);
         disposeEffect(s, effect);
     },
     "AEGP_GetNewEffectStreamByIndex with plug-in id 7"},
    {"effect reference taken with a plug-in id",
     [](HostServices&, PF_InData& in, Suites& s) { disposeEffect(s, effectRef(in, s, 7)); },
     "AEGP_GetNewEffectForEffect with plug-in id 7"},
    {"panel update without the collapse flag",
     [](HostServices& h, PF_InData& in, Suites& s) {
         // Works on a copy, so the host's own definition of the slider stays as it was. The slider
         // was added without PF_ParamFlag_COLLAPSE_TWIRLY, and only the disabled bit is added
         // here, so the copy lacks the flag as well.
         PF_ParamDef copy = h.params().definition(1);
         copy.ui_flags |= PF_PUI_DISABLED;
         EXPECT_EQ(s.get<PF_ParamUtilsSuite3>(kPFParamUtilsSuite, 3)->PF_UpdateParamUI(in.effect_ref, 1, &copy),
                   PF_Err_BAD_CALLBACK_PARAM);
     },
     "PF_UpdateParamUI of index 1 without PF_ParamFlag_COLLAPSE_TWIRLY"},

    // Calls for which the host gives no behaviour.
    {"segment length without a preparation",
     [](HostServices&, PF_InData& in, Suites& s) {
         PF_PathOutlinePtr path = checkoutMask(in, s, 1);
         PF_FpLong length = 0;
         // The path is checked out and the segment exists; only the pointer to the preparation is
         // null.
         EXPECT_EQ(s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)
                       ->PF_PathGetSegLength(in.effect_ref, path, 0, nullptr, &length),
                   PF_Err_BAD_CALLBACK_PARAM);
         s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(in.effect_ref, 1, true, path);
     },
     "PF_PathGetSegLength without a preparation"},
    {"composite of colour only",
     [](HostServices&, PF_InData& in, Suites& s) {
         const PF_WorldSuite2* worlds = s.get<PF_WorldSuite2>(kPFWorldSuite, 2);
         PF_EffectWorld a{}, b{};
         worlds->PF_NewWorld(in.effect_ref, 4, 4, true, PF_PixelFormat_ARGB32, &a);
         worlds->PF_NewWorld(in.effect_ref, 4, 4, true, PF_PixelFormat_ARGB32, &b);
         PF_CompositeMode mode{};
         mode.xfer = PF_Xfer_IN_FRONT;
         mode.opacity = 255;
         // The worlds are 8 bits deep and the opacity is full, so the 16-bit opacity left at 0 is
         // not what gets this call refused.
         mode.rgb_only = true;
         EXPECT_EQ(s.get<PF_WorldTransformSuite1>(kPFWorldTransformSuite, 1)
                       ->transfer_rect(in.effect_ref, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, &a,
                                       &mode, nullptr, 0, 0, &b),
                   PF_Err_BAD_CALLBACK_PARAM);
         worlds->PF_DisposeWorld(in.effect_ref, &a);
         worlds->PF_DisposeWorld(in.effect_ref, &b);
     },
     "transfer_rect with rgb_only set"},

    // Parameter definitions.
    {"name without its terminating zero",
     [](HostServices& h, PF_InData& in, Suites&) {
         PF_ParamDef def = ofType(PF_Param_CHECKBOX);
         // Fills all 32 characters, the last included, so a reader that trusts the terminating
         // zero would run past the field.
         std::memset(def.name, 'x', sizeof def.name);
         addInSetup(h, in, def);
         // The count is still 2, so a refused definition is not added and takes no index.
         EXPECT_EQ(h.params().count(), 2);
     },
     "add_param of a name without a terminating zero in its 32 characters"},
    {"popup with fewer choices than its choice string",
     [](HostServices& h, PF_InData& in, Suites&) { addInSetup(h, in, popup(2, "A|B|C", 1)); },
     "add_param of popup \"Popup\" with 2 choices and 3 in its choice string"},
    {"popup without a choice string",
     [](HostServices& h, PF_InData& in, Suites&) { addInSetup(h, in, popup(2, nullptr, 1)); },
     "add_param of popup \"Popup\" without a choice string"},
    {"popup default past its choices",
     [](HostServices& h, PF_InData& in, Suites&) { addInSetup(h, in, popup(3, "A|B|C", 4)); },
     "add_param of popup \"Popup\" with default 4, outside 1 to 3"},
    {"popup default on a separator",
     [](HostServices& h, PF_InData& in, Suites&) { addInSetup(h, in, popup(3, "A|(-|C", 2)); },
     "add_param of popup \"Popup\" with default 2, a separator"},
    {"slider default outside its valid range",
     [](HostServices& h, PF_InData& in, Suites&) {
         PF_ParamDef def = ofType(PF_Param_FLOAT_SLIDER);
         std::strcpy(def.name, "Size");
         // Valid and slider ranges are both 0 to 10, so the default of 20 is outside whichever is
         // consulted. The name appears in the expected text.
         def.u.fs_d.valid_min = def.u.fs_d.slider_min = 0;
         def.u.fs_d.valid_max = def.u.fs_d.slider_max = 10;
         def.u.fs_d.value = def.u.fs_d.dephault = 20;
         addInSetup(h, in, def);
     },
     "add_param of slider \"Size\" with default 20, outside 0 to 10"},
    {"group end without a start",
     [](HostServices& h, PF_InData& in, Suites&) { addInSetup(h, in, ofType(PF_Param_GROUP_END)); },
     "add_param of a group end without a group start"},
    {"group left open when set-up ends",
     [](HostServices& h, PF_InData& in, Suites&) { addInSetup(h, in, ofType(PF_Param_GROUP_START)); },
     "ended with 1 parameter group left open"},
    {"add_param outside parameter set-up",
     [](HostServices& h, PF_InData& in, Suites&) {
         PF_ParamDef def = ofType(PF_Param_CHECKBOX);
         // Called directly and not through addInSetup, because the point is to add while
         // PF_Cmd_UPDATE_PARAMS_UI is running.
         EXPECT_EQ(in.inter.add_param(in.effect_ref, -1, &def), PF_Err_INVALID_CALLBACK);
         EXPECT_EQ(h.params().count(), 2);
     },
     "add_param outside PF_Cmd_PARAMS_SETUP"},
};

class HostChecks : public ::testing::TestWithParam<BadCall> {};

// Set-up runs as a command of its own before the case, the way an effect goes through its
// commands, and must end with no violations. Anything found afterwards therefore comes from the
// case or from ending its command.
TEST_P(HostChecks, RecordsTheViolation) {
    HostServices host;
    auto layer = std::make_shared<emulator::Layer>();
    layer->width = layer->height = 32;
    // The only mask, with id 1. The cases about mask 7 and vertex 4 depend on this layer having
    // one closed triangle.
    layer->masks = emulator::parseSvgPath("M 1 1 L 10 1 L 10 10 Z");
    host.setLayer(layer);
    // A frame after the first, so that the off-time case has an earlier time to ask for.
    host.settings().currentFrame = 5;
    PF_InData in = host.makeInData();
    host.startCommand(PF_Cmd_PARAMS_SETUP);
    // Apart from type and name the slider is zero: its range is 0 to 0 and its default 0 lies
    // within it, so adding it breaks no rule.
    PF_ParamDef slider{};
    slider.param_type = PF_Param_FLOAT_SLIDER;
    std::strcpy(slider.name, "Slider");
    ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &slider), PF_Err_NONE);
    host.endCommand("set-up");
    ASSERT_TRUE(host.violations().empty()) << joined(host.violations());

    host.startCommand(PF_Cmd_UPDATE_PARAMS_UI);
    // Made anew for each case; the holds themselves are kept in the host's ledger, which
    // releaseAll consults.
    Suites suites{in.pica_basicP};
    GetParam().call(host, in, suites);
    // Suites the case itself acquired are released, except where holding one is the fault.
    suites.releaseAll(host);
    // Some faults are recorded only here, such as mask 7 never checked in or a group left open.
    // The ANSI suite is not in releaseAll's list, so the case that keeps it arrives here still
    // holding it.
    host.endCommand("test");

    EXPECT_TRUE(anyContains(host.violations(), GetParam().violation))
        << "expected \"" << GetParam().violation << "\", recorded:" << joined(host.violations());
}

// Each case name becomes part of a test name, with spaces and punctuation turned into underscores,
// so names must stay distinct after that change.
INSTANTIATE_TEST_SUITE_P(BadCalls, HostChecks, ::testing::ValuesIn(badCalls),
                         [](const auto& info) { return caseName(info.param.name); });

// Needs two hosts ended in the order they were created, which locals cannot do, hence the
// unique_ptrs.
TEST(HostServicesLifetime, AnEndedHostIsNeverMadeActiveAgain) {
    auto first = std::make_unique<emulator::HostServices>();
    auto second = std::make_unique<emulator::HostServices>();  // active now, the first before it
    // The first host ends while it is not the active one, so the second must not go on treating it
    // as the host to return to.
    first.reset();
    second.reset();  // must not hand the thread back to the ended first one
    EXPECT_EQ(emulator::HostServices::activeOrNull(), nullptr);
    emulator::HostServices third;
    // A new host still becomes active after the others are gone, so clearing the active host does
    // not leave the thread unusable.
    EXPECT_EQ(emulator::HostServices::activeOrNull(), &third);
}

}  // namespace
}  // namespace emulator::testing

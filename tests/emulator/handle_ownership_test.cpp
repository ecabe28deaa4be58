// A handle is good on the host that issued it, in the command that issued it:
// one from another host, or one leaked by an earlier command, is refused.
#include <functional>

#include "host_fixture.h"

namespace emulator::testing {
namespace {

// One host with its in_data and suites, in a command.
struct Side {
    // Declared ahead of `in` and `suites`, which point into it, so it is destroyed after them.
    HostServices host;
    PF_InData in{};
    Suites suites{};

    // The layer is in place before makeInData, and `suites` works through the `in` made here, so
    // each Side asks its suites of its own host. The command is left open for the test: handles
    // are issued and used inside it, and only the test decides when it ends.
    Side() {
        host.setLayer(smallLayer());
        in = host.makeInData();
        suites.basic = in.pica_basicP;
        host.startCommand(PF_Cmd_UPDATE_PARAMS_UI);
    }
    // Checks out mask 1, the one triangle of smallLayer, at time 0. A failure is recorded without
    // stopping the caller, which then gets null.
    PF_PathOutlinePtr checkoutMask() {
        PF_PathOutlinePtr path = nullptr;
        EXPECT_EQ(suites.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)
                      ->PF_CheckoutPath(in.effect_ref, 1, 0, 100, 2400, &path),
                  PF_Err_NONE);
        return path;
    }
    // The id must be the one checkoutMask used, since a check-in names both mask and path.
    void checkinMask(PF_PathOutlinePtr path) {
        suites.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(in.effect_ref, 1, true, path);
    }
    // Passes plug-in id 0. The caller owns the reference, and the issuers below leave it
    // undisposed on purpose.
    AEGP_EffectRefH effectRef() {
        AEGP_EffectRefH effect = nullptr;
        EXPECT_EQ(suites.get<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, 1)
                      ->AEGP_GetNewEffectForEffect(0, in.effect_ref, &effect),
                  PF_Err_NONE);
        return effect;
    }
};

// One row per type of handle, so that both tests run unchanged over all of them. Handles travel as
// void*, and each `use` casts back to the type its own `issue` returned, so the two must be
// changed together.
struct HandleKind {
    const char* name;
    std::function<void*(Side&)> issue;
    // Uses a handle; true when the host accepted it.
    std::function<bool(Side&, void*)> use;
    // What the violation says of a handle from another host, and of one from an earlier command.
    const char* fromAnotherHost;
    // The checked-out path row has the same text here as in fromAnotherHost, so its two refusals
    // differ only by the test that provokes them.
    const char* fromEarlierCommand;
};

const HandleKind kinds[] = {
    {"stream",
     [](Side& s) -> void* {
         AEGP_StreamRefH stream = nullptr;
         // The effect reference taken here stays held along with the stream, so the leak test
         // finds two handles left over in this row.
         s.suites.get<AEGP_StreamSuite7>(kAEGPStreamSuite, 7)
             ->AEGP_GetNewEffectStreamByIndex(0, s.effectRef(), 0, &stream);
         return stream;
     },
     [](Side& s, void* h) {
         A_long count = 0;
         // Asking for the keyframe count changes nothing and needs no other handle, so a refusal
         // can only concern the stream.
         return s.suites.get<AEGP_KeyframeSuite4>(kAEGPKeyframeSuite, 4)
                    ->AEGP_GetStreamNumKFs(static_cast<AEGP_StreamRefH>(h), &count) == PF_Err_NONE;
     },
     "stream this host did not issue", "stream left over from an earlier command"},
    {"effect reference", [](Side& s) -> void* { return s.effectRef(); },
     [](Side& s, void* h) {
         AEGP_StreamRefH stream = nullptr;
         const bool accepted =
             s.suites.get<AEGP_StreamSuite7>(kAEGPStreamSuite, 7)
                 ->AEGP_GetNewEffectStreamByIndex(0, static_cast<AEGP_EffectRefH>(h), 0, &stream) == PF_Err_NONE;
         // An accepted reference yields a new stream, which is given back so that `use` leaves
         // nothing held.
         if (accepted) s.suites.get<AEGP_StreamSuite7>(kAEGPStreamSuite, 7)->AEGP_DisposeStream(stream);
         return accepted;
     },
     "effect reference this host did not issue", "effect reference left over from an earlier command"},
    {"text outlines",
     [](Side& s) -> void* {
         AEGP_LayerH layer = nullptr;
         // The layer handle comes from this host's own effect_ref; the outlines hang on it and on
         // time 0 at scale 2400. smallLayer is a text layer with preset outlines, so there is
         // something to return.
         s.suites.get<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, 1)->AEGP_GetEffectLayer(s.in.effect_ref, &layer);
         const A_Time time{0, 2400};
         AEGP_TextOutlinesH outlines = nullptr;
         s.suites.get<AEGP_TextLayerSuite1>(kAEGPTextLayerSuite, 1)->AEGP_GetNewTextOutlines(layer, &time, &outlines);
         return outlines;
     },
     [](Side& s, void* h) {
         A_long count = 0;
         return s.suites.get<AEGP_TextLayerSuite1>(kAEGPTextLayerSuite, 1)
                    ->AEGP_GetNumTextOutlines(static_cast<AEGP_TextOutlinesH>(h), &count) == PF_Err_NONE;
     },
     "text outlines this host did not issue", "text outlines left over from an earlier command"},
    {"segment length preparation",
     [](Side& s) -> void* {
         PF_PathSegPrepPtr prep = nullptr;
         // The mask checked out for this call is not checked in, so it is leaked together with the
         // preparation.
         s.suites.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)
             ->PF_PathPrepareSegLength(s.in.effect_ref, s.checkoutMask(), 0, 100, &prep);
         return prep;
     },
     // Read on a path checked out where it is used, so that only the preparation is foreign.
     [](Side& s, void* h) {
         PF_PathOutlinePtr path = s.checkoutMask();
         auto prep = static_cast<PF_PathSegPrepPtr>(h);
         PF_FpLong length = 0;
         const bool accepted = s.suites.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)
                                   ->PF_PathGetSegLength(s.in.effect_ref, path, 0, &prep, &length) == PF_Err_NONE;
         // Done whether or not the preparation was accepted, because the path belongs to this call
         // and not to the handle under test.
         s.checkinMask(path);
         return accepted;
     },
     "segment length preparation this host did not issue",
     "segment length preparation left over from an earlier command"},
    {"memory handle",
     [](Side& s) -> void* { return s.suites.get<PF_HandleSuite2>(kPFHandleSuite, 2)->host_new_handle(4); },
     [](Side& s, void* h) {
         const PF_HandleSuite2* handles = s.suites.get<PF_HandleSuite2>(kPFHandleSuite, 2);
         // Locking returns a pointer and no error code, so null is the sign of refusal. Unlocking
         // only after a successful lock keeps the calls paired.
         const bool accepted = handles->host_lock_handle(static_cast<PF_Handle>(h)) != nullptr;
         if (accepted) handles->host_unlock_handle(static_cast<PF_Handle>(h));
         return accepted;
     },
     "memory handle this host did not issue", "memory handle left over from an earlier command"},
    {"checked-out path", [](Side& s) -> void* { return s.checkoutMask(); },
     [](Side& s, void* h) {
         A_long segments = 0;
         return s.suites.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)
                    ->PF_PathNumSegments(s.in.effect_ref, static_cast<PF_PathOutlinePtr>(h), &segments) == PF_Err_NONE;
     },
     "path that is not checked out", "path that is not checked out"},
};

class ForeignHandle : public ::testing::TestWithParam<HandleKind> {};

TEST_P(ForeignHandle, FromAnotherHostIsRefused) {
    // The issuer outlives the use of its handle, so the handle still belongs to a live host and
    // its origin is the only thing wrong with it.
    Side issuer;
    void* handle = GetParam().issue(issuer);
    ASSERT_NE(handle, nullptr);
    Side user;
    // Both hosts live on this thread, and the calls below must be answered by `user`.
    user.host.makeActive();
    EXPECT_FALSE(GetParam().use(user, handle));
    EXPECT_TRUE(anyContains(user.host.violations(), GetParam().fromAnotherHost)) << joined(user.host.violations());
    // The violation belongs to the host that was called, not to the one that issued the handle.
    // The issuer's command is still open, so its held handle is not reported as a leak here.
    EXPECT_TRUE(issuer.host.violations().empty()) << joined(issuer.host.violations());
}

TEST_P(ForeignHandle, LeakedByAnEarlierCommandIsRefused) {
    Side side;
    void* handle = GetParam().issue(side);
    ASSERT_NE(handle, nullptr);
    // With the suites released first, the "still holding" text asserted below can come only from
    // the leaked handles, not from a held suite.
    side.suites.releaseAll(side.host);
    side.host.endCommand("the first command");
    ASSERT_TRUE(anyContains(side.host.violations(), "the first command ended still holding"));
    // Without this, the leak report of the first command would stay among the lines searched after
    // the second.
    side.host.ledger().clearViolations();

    side.host.startCommand(PF_Cmd_UPDATE_PARAMS_UI);
    EXPECT_FALSE(GetParam().use(side, handle));
    EXPECT_TRUE(anyContains(side.host.violations(), GetParam().fromEarlierCommand)) << joined(side.host.violations());
}

// Test names may hold only letters, digits and underscores, so "effect reference" becomes
// "effect_reference". Two rows whose names differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Kinds, ForeignHandle, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace emulator::testing

// Every host callback runs through one firewall: it finds the calling host on
// iteration threads too and turns exceptions on any thread into violations and
// error codes.
#include <stdexcept>
#include <thread>

#include "host_fixture.h"

namespace emulator::testing {
namespace {

using Firewall = RenderingHost;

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

}  // namespace
}  // namespace emulator::testing

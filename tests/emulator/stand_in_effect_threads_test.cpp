// Renders of the stand-in effect on two threads at once: one that takes turns
// inside the module is clean, one that does not is a violation.
#include <gtest/gtest.h>

#include <thread>

#include "stand_in_host.h"

namespace emulator::testing {
namespace {

// Two hosts in one process share the module; each renders once on its own thread.
void renderTwiceAtOnce(Host& a, Host& b) {
    PF_Err errA = -1, errB = -1;
    std::thread first([&] { errA = a.render(0).err; });
    std::thread second([&] { errB = b.render(0).err; });
    first.join();
    second.join();
    EXPECT_EQ(errA, PF_Err_NONE);
    EXPECT_EQ(errB, PF_Err_NONE);
}

TEST(StandInEffect, RendersOnTwoThreadsThatTakeTurnsRecordNothing) {
    auto a = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    auto b = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    renderTwiceAtOnce(*a, *b);
    EXPECT_TRUE(a->services().violations().empty()) << all(*a);
    EXPECT_TRUE(b->services().violations().empty()) << all(*b);
}

TEST(StandInEffect, RendersOnTwoThreadsInsideTheModuleAtOnceAreAViolation) {
    auto a = appliedStandIn(KNOTWISP_UNSERIALISED_STAND_IN_PATH);
    auto b = appliedStandIn(KNOTWISP_UNSERIALISED_STAND_IN_PATH);
    renderTwiceAtOnce(*a, *b);
    EXPECT_TRUE(recorded(*a, "while another render") || recorded(*b, "while another render")) << all(*a) << all(*b);
}

}  // namespace
}  // namespace emulator::testing

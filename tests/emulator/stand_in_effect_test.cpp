// A stand-in effect breaks one rule at a time; the host records each as a violation.
#include <gtest/gtest.h>

#include "stand_in_host.h"

namespace emulator::testing {
namespace {

// The injected check-in failure has to come back from setValue unchanged; an effect that passes
// the error on leaves no violation.
TEST(StandInEffect, FollowingEveryRuleRecordsNothing) {
    auto host = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    host->services().faults().failCall("checkin_param", 1, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host->setValue(misstep, choice(1)), PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(host->services().violations().empty()) << all(*host);
}

TEST(StandInEffect, ADynamicFlagQueryThatDropsAFailedCheckInIsAViolation) {
    auto host = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    ASSERT_EQ(host->setValue(misstep, choice(2)), PF_Err_NONE);
    // Without a failing check-in this choice breaks nothing, so the violation below comes from the
    // injected error alone.
    EXPECT_TRUE(host->services().violations().empty()) << all(*host);
    host->services().faults().failCall("checkin_param", 1, PF_Err_OUT_OF_MEMORY);
    // The result is not checked, because the effect hides the error; the recorded violation is the
    // evidence.
    host->setValue(misstep, choice(2));
    EXPECT_TRUE(recorded(*host, "PF_Cmd_QUERY_DYNAMIC_FLAGS returned PF_Err_NONE (0)")) << all(*host);
}

TEST(StandInEffect, AnInterfaceUpdateThatChangesTheParameterArrayIsAViolation) {
    auto host = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    // No fault is needed here: setting the value is enough to bring on the interface update.
    host->setValue(misstep, choice(3));
    EXPECT_TRUE(recorded(*host, "PF_Cmd_UPDATE_PARAMS_UI changed parameter 1 in the host's array")) << all(*host);
}

// The layer's input is kept from frame to frame, so the effect may only read it:
// the host refuses to clear it, and a pixel written into it stops the effect.
TEST(StandInEffect, AClearOfTheInputIsRefusedAsAViolation) {
    auto host = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    ASSERT_EQ(host->setValue(misstep, choice(4)), PF_Err_NONE);
    EXPECT_EQ(host->render(0).err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(recorded(*host, "fill of the input world, which the effect may only read")) << all(*host);
}

TEST(StandInEffectDeathTest, APixelWrittenIntoTheInputStopsTheEffect) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto host = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    ASSERT_EQ(host->setValue(misstep, choice(5)), PF_Err_NONE);
    EXPECT_DEATH(host->render(0), "");
}

}  // namespace
}  // namespace emulator::testing

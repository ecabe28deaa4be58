// A stand-in effect breaks one rule at a time; the host records each as a violation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "emulator/host.h"
#include "emulator/layers/layer.h"

namespace {

constexpr int misstep = 1;

emulator::ParamValue choice(int c) {
    emulator::ParamValue v;
    v.number = c;
    return v;
}

std::unique_ptr<emulator::Host> appliedStandIn(const char* path) {
    auto host = std::make_unique<emulator::Host>(path);
    auto layer = std::make_shared<emulator::Layer>();
    layer->width = layer->height = 8;
    host->services().setLayer(layer);
    host->apply();
    return host;
}

bool recorded(emulator::Host& host, const std::string& part) {
    for (const std::string& v : host.services().violations())
        if (v.find(part) != std::string::npos) return true;
    return false;
}

std::string all(emulator::Host& host) {
    std::string out;
    for (const std::string& v : host.services().violations()) out += "\n  " + v;
    return out;
}

TEST(StandInEffect, FollowingEveryRuleRecordsNothing) {
    auto host = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    host->services().faults().failCall("checkin_param", 1, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host->setValue(misstep, choice(1)), PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(host->services().violations().empty()) << all(*host);
}

TEST(StandInEffect, ADynamicFlagQueryThatDropsAFailedCheckInIsAViolation) {
    auto host = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    ASSERT_EQ(host->setValue(misstep, choice(2)), PF_Err_NONE);
    EXPECT_TRUE(host->services().violations().empty()) << all(*host);
    host->services().faults().failCall("checkin_param", 1, PF_Err_OUT_OF_MEMORY);
    host->setValue(misstep, choice(2));
    EXPECT_TRUE(recorded(*host, "PF_Cmd_QUERY_DYNAMIC_FLAGS returned PF_Err_NONE (0)")) << all(*host);
}

TEST(StandInEffect, AnInterfaceUpdateThatChangesTheParameterArrayIsAViolation) {
    auto host = appliedStandIn(KNOTWISP_STAND_IN_PATH);
    host->setValue(misstep, choice(3));
    EXPECT_TRUE(recorded(*host, "PF_Cmd_UPDATE_PARAMS_UI changed parameter 1 in the host's array")) << all(*host);
}

// Two hosts in one process share the module; each renders once on its own thread.
void renderTwiceAtOnce(emulator::Host& a, emulator::Host& b) {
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

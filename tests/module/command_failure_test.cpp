// The commands that the dispatcher answers itself or hands to the parameter set-up,
// with the host failing each of their calls in turn, or withholding each suite: the
// first error is the result, clean-up calls still run, and nothing is left held.
#include <cstring>

#include "emulator/param_checks.h"
#include "module_fixture.h"

namespace effect::testing {
namespace {

constexpr PF_Err injectedCommandError = 2468;
const char aboutText[] = "Knotwisp v1.2.2\n\nDraws vertices, beziers and handles based on your text or paths.\n";

std::vector<std::string> functions(const std::vector<emulator::CallRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.function);
    return out;
}

class CommandFailures : public ModuleTest {
protected:
    // One command after another fault: the plan cleared, `fault` set, the log cleared.
    template <typename Fault>
    emulator::CommandResult sendWith(PF_Cmd cmd, const PF_OutData& before, Fault fault) {
        services().faults().clear();
        fault(services().faults());
        services().callLog().clear();
        return host->send(cmd, &before);
    }
    // The ledger balanced and no rule broken, then forgotten for the next command.
    void expectCleanCommand() {
        EXPECT_TRUE(services().violations().empty()) << join(services().violations());
        services().ledger().clearViolations();
    }
    void TearDown() override {
        services().faults().clear();
        ModuleTest::TearDown();
    }
};

// The about text goes through the host's sprintf, the one call that can keep it
// from the user: the ANSI suite refused, or not there at all, is the command's
// error and nothing is written. sprintf and the release cannot fail.
TEST_F(CommandFailures, AboutFailsOnlyWithoutItsSuite) {
    const PF_OutData before = filledOutData(0x5A);
    ASSERT_STREQ(sendWith(PF_Cmd_ABOUT, before, [](auto&) {}).out.return_msg, aboutText);
    const auto calls = services().callLog().records();
    ASSERT_EQ(functions(calls), (std::vector<std::string>{"AcquireSuite", "sprintf", "ReleaseSuite"}));

    for (size_t n = 1; n <= calls.size(); ++n) {
        const std::string& function = calls[n - 1].function;
        SCOPED_TRACE("call " + std::to_string(n) + ": " + function);
        const emulator::CommandResult r = sendWith(
            PF_Cmd_ABOUT, before, [n](emulator::FaultPlan& f) { f.failNthCall(static_cast<int>(n), injectedCommandError); });
        if (function == "AcquireSuite") {
            EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
            EXPECT_EQ(std::memcmp(&r.out, &before, sizeof before), 0);
            EXPECT_EQ(services().callLog().size(), 1u);
        } else {
            EXPECT_EQ(r.err, PF_Err_NONE);
            EXPECT_STREQ(r.out.return_msg, aboutText);
        }
        expectCleanCommand();
    }

    // Every suite the command acquires (the one acquisition above), withheld in turn.
    const std::pair<const char*, int32_t> suites[] = {{kPFANSISuite, kPFANSISuiteVersion1}};
    for (const auto& suite : suites) {
        SCOPED_TRACE(suite.first);
        const emulator::CommandResult r = sendWith(
            PF_Cmd_ABOUT, before, [&](emulator::FaultPlan& f) { f.withholdSuite(suite.first, suite.second); });
        EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(std::memcmp(&r.out, &before, sizeof before), 0);
        EXPECT_TRUE(services().callLog().calls("sprintf").empty());
        expectCleanCommand();
    }
}

// The query checks Animation > Enable out and always back in. A failed check-out
// leaves out_flags as the host passed them and is the result; a failed check-in
// is the result after a check-out that went through, whose flag then stands.
struct FlagsCase {
    const char* name;
    bool animation;
    A_long flagsBefore;
    A_long flagsAfter;  // once the check-out went through
};

void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

class DynamicFlagsFailures : public CommandFailures, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(DynamicFlagsFailures, FirstErrorOfTheCheckOutAndCheckIn) {
    const FlagsCase& c = GetParam();
    applyTo(shapeLayer(16, 16));
    services().params().setValue(paramAnimationEnable, number(c.animation));
    PF_OutData before{};
    before.out_flags = c.flagsBefore;

    ASSERT_EQ(sendWith(PF_Cmd_QUERY_DYNAMIC_FLAGS, before, [](auto&) {}).out.out_flags, c.flagsAfter);
    const auto calls = services().callLog().records();
    // No suite handler: there is no suite to withhold.
    ASSERT_EQ(functions(calls), (std::vector<std::string>{"checkout_param", "checkin_param"}));
    EXPECT_EQ(calls[0].index, paramAnimationEnable);

    for (size_t n = 1; n <= calls.size(); ++n) {
        const std::string& function = calls[n - 1].function;
        SCOPED_TRACE("call " + std::to_string(n) + ": " + function);
        const emulator::CommandResult r = sendWith(PF_Cmd_QUERY_DYNAMIC_FLAGS, before, [n](emulator::FaultPlan& f) {
            f.failNthCall(static_cast<int>(n), injectedCommandError);
        });
        EXPECT_EQ(r.err, injectedCommandError);
        EXPECT_EQ(r.out.out_flags, function == "checkout_param" ? c.flagsBefore : c.flagsAfter);
        EXPECT_EQ(functions(services().callLog().records()), functions(calls));  // checked in either way
        expectCleanCommand();
    }

    // Both failing, each with its own code: the check-out's is the first error.
    const emulator::CommandResult r = sendWith(PF_Cmd_QUERY_DYNAMIC_FLAGS, before, [](emulator::FaultPlan& f) {
        f.failNthCall(1, injectedCommandError);
        f.failNthCall(2, injectedCommandError + 1);
    });
    EXPECT_EQ(r.err, injectedCommandError);
    EXPECT_EQ(r.out.out_flags, c.flagsBefore);
    EXPECT_EQ(functions(services().callLog().records()), functions(calls));
    expectCleanCommand();
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DynamicFlagsFailures,
    ::testing::Values(FlagsCase{"AnimationSetsTheFlag", true, 0x06000000, 0x06000002},
                      FlagsCase{"AnimationKeepsTheFlag", true, 0x06000002, 0x06000002},
                      FlagsCase{"StillClearsTheFlag", false, 0x06000002, 0x06000000},
                      FlagsCase{"StillLeavesOtherBits", false, -1, ~PF_OutFlag_WIDE_TIME_INPUT}),
    [](const auto& info) { return std::string(info.param.name); });

// What the host holds of a parameter set, after the input layer: each parameter's
// disk ID, type and name, in order.
std::vector<std::string> heldParameters(const emulator::ParamStore& store) {
    std::vector<std::string> out;
    for (int i = 1; i < store.count(); ++i) {
        const PF_ParamDef& d = store.definition(i);
        out.push_back(std::to_string(d.uu.id) + " " + emulator::paramTypeName(d.param_type) + " \"" +
                      emulator::paramName(d) + "\"");
    }
    return out;
}

// Every refused addition ends the set-up with its code, the parameters after it not
// added and num_params not written; Mask alone is not looked at, so refusing it
// loses only the Mask and every later parameter is still added.
TEST_F(CommandFailures, EveryRefusedParameterButMaskEndsTheSetUp) {
    PF_OutData before{};
    before.num_params = 777;
    services().resetParams();
    ASSERT_EQ(sendWith(PF_Cmd_PARAMS_SETUP, before, [](auto&) {}).out.num_params, 44);
    // No suite handler: there is no suite to withhold.
    EXPECT_TRUE(services().callLog().calls("AcquireSuite").empty());
    ASSERT_EQ(services().callLog().calls("add_param").size(), 43u);
    const std::vector<std::string> all = heldParameters(services().params());
    ASSERT_EQ(all.size(), 43u);

    for (size_t k = 1; k <= all.size(); ++k) {
        SCOPED_TRACE("addition " + std::to_string(k) + ": " + all[k - 1]);
        services().resetParams();
        const emulator::CommandResult r = sendWith(PF_Cmd_PARAMS_SETUP, before, [k](emulator::FaultPlan& f) {
            f.failCall("add_param", static_cast<int>(k), injectedCommandError);
        });
        const size_t tried = services().callLog().calls("add_param").size();
        std::vector<std::string> expected(all.begin(), all.begin() + (k - 1));  // those before the refused one
        if (static_cast<int>(k) == paramMask) {
            EXPECT_EQ(r.err, PF_Err_NONE);
            EXPECT_EQ(r.out.num_params, 44);
            EXPECT_EQ(tried, all.size());
            expected.insert(expected.end(), all.begin() + k, all.end());  // the host dropped only what it refused
        } else {
            EXPECT_EQ(r.err, injectedCommandError);
            EXPECT_EQ(r.out.num_params, before.num_params);
            EXPECT_EQ(tried, k);
        }
        EXPECT_EQ(heldParameters(services().params()), expected);
        expectCleanCommand();
    }
}

}  // namespace
}  // namespace effect::testing

// The module's entry points and the commands it answers itself.
#include <cstdio>
#include <cstring>
#include <set>

#include "module_fixture.h"

namespace effect::testing {
namespace {

// Sends single commands to the loaded module and checks both the error code and what was written
// to the output record. Most tests hand the host a pre-filled record, let the module answer, then
// compare the returned copy with the original, so an unwanted write shows up as a changed byte.
// Settings and faults are put in place before the command goes out, and the call log is cleared
// first where host calls are counted. The export and plugin-data tests go round the command path
// and look at the library itself.
constexpr A_long outFlags = 0x06000002;
constexpr A_long outFlags2 = 0x08000009;

// Lists the dynamic symbol table with nm and keeps code symbols alone, so exported data does not
// count. A helper function that became visible by accident would add a name to the set and fail
// the comparison.
TEST(ModuleExports, OnlyTheTwoEntryPointsAreExported) {
    const std::string command = std::string("nm -D --defined-only ") + KNOTWISP_MODULE_PATH;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> code;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char kind = 0;
        char name[400] = {};
        // The address is skipped, then the kind letter and the name are read: "0000000000001139 T
        // EffectMain" gives 'T' and "EffectMain". Lines with fewer fields yield less than 2 and
        // are passed over. The width 399 leaves room for the terminator in name.
        if (std::sscanf(line, "%*s %c %399s", &kind, name) == 2 && (kind == 'T' || kind == 'W' || kind == 'i'))
            code.insert(name);
    }
    // A missing tool or an unreadable module gives a non-zero exit status here, so it is not
    // mistaken for a module that exports nothing.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(code, (std::set<std::string>{"EffectMain", "PluginDataEntryFunction"}));
}

// No command is sent: the record is already there once the fixture has built the host.
TEST_F(ModuleTest, PluginRecordDescribesTheEffect) {
    const emulator::PluginRecord& r = host->record();
    EXPECT_EQ(r.displayName, "Knotwisp");
    EXPECT_EQ(r.matchName, "QKWT");
    EXPECT_EQ(r.category, "Brindlecote");
    EXPECT_EQ(r.entryPoint, "EffectMain");
    EXPECT_EQ(r.kind, 0x65464B54);
    EXPECT_EQ(r.apiVersionMajor, 13);
    EXPECT_EQ(r.apiVersionMinor, 25);
    EXPECT_EQ(r.reservedInfo, 8);
    EXPECT_EQ(r.callbackCalls, 1);
}

// The prefill byte is repeated through the whole output record. With 0xFF, flags merged into the
// old contents by OR would come out as -1; with 0x00, flags merged by AND would come out as 0.
// Passing both means they were assigned.
struct GlobalSetupCase {
    A_long applId;
    unsigned char prefill;
    A_long expectedOutFlags;
};

class GlobalSetup : public ModuleTest, public ::testing::WithParamInterface<GlobalSetupCase> {};

TEST_P(GlobalSetup, DeclaresVersionAndFlagsWhateverOutDataHeld) {
    services().settings().applId = GetParam().applId;
    const PF_OutData before = filledOutData(GetParam().prefill);
    const emulator::CommandResult r = host->send(PF_Cmd_GLOBAL_SETUP, &before);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(r.out.my_version, 0x91001u);
    EXPECT_EQ(r.out.out_flags, GetParam().expectedOutFlags);
    EXPECT_EQ(r.out.out_flags2, outFlags2);
    // No global data is kept between commands.
    EXPECT_EQ(std::memcmp(&r.out.global_data, &before.global_data, sizeof before.global_data), 0);
}

// The editing host gets a different out_flags value but the same out_flags2, which is why the
// second is a shared constant and not part of the case.
INSTANTIATE_TEST_SUITE_P(Hosts, GlobalSetup,
                         ::testing::Values(GlobalSetupCase{PF_APPL_ID_AFTER_EFFECTS, 0x00, outFlags},
                                           GlobalSetupCase{PF_APPL_ID_AFTER_EFFECTS, 0xFF, outFlags},
                                           GlobalSetupCase{PF_APPL_ID_PREMIERE, 0x00, PF_OutFlag_I_AM_OBSOLETE},
                                           GlobalSetupCase{PF_APPL_ID_PREMIERE, 0xFF, PF_OutFlag_I_AM_OBSOLETE}));

TEST_F(ModuleTest, AboutTextIsExact) {
    const emulator::CommandResult r = host->send(PF_Cmd_ABOUT);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_STREQ(r.out.return_msg, "Knotwisp v1.2.2\n\nDraws vertices, beziers and handles based on your text or paths.\n");
    // One logged call shows that the text was formatted through the host's own sprintf callback.
    EXPECT_EQ(services().callLog().calls("sprintf").size(), 1u);
}

TEST_F(ModuleTest, AboutOnTheEditingHostWritesNothing) {
    services().settings().applId = PF_APPL_ID_PREMIERE;
    const PF_OutData before = filledOutData(0x5A);
    const emulator::CommandResult r = host->send(PF_Cmd_ABOUT, &before);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(std::memcmp(&r.out, &before, sizeof before), 0);
}

// The effect is applied while the basic suite is still offered, because applying sends commands of
// its own. The suite is withdrawn afterwards, so the failures belong to the commands in the loop.
TEST_F(ModuleTest, CommandsNeedingSuitesFailWithoutTheBasicSuite) {
    applyTo(shapeLayer(64, 64));
    services().settings().withoutBasicSuite = true;
    for (PF_Cmd cmd : {PF_Cmd_ABOUT, PF_Cmd_UPDATE_PARAMS_UI, PF_Cmd_RENDER}) {
        services().setLayer(shapeLayer(8, 8));
        // A render goes through host->render, which takes a frame time, while the other two are
        // plain commands; both routes end in an error code that can be compared alike.
        const PF_Err err = cmd == PF_Cmd_RENDER ? host->render(0).err : host->send(cmd).err;
        EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM) << emulator::commandName(cmd);
    }
}

TEST_F(ModuleTest, UnansweredSelectorsSucceedAndWriteNothing) {
    applyTo(shapeLayer(16, 16));
    for (PF_Cmd cmd : {PF_Cmd_GLOBAL_SETDOWN, PF_Cmd_SEQUENCE_SETUP, PF_Cmd_SEQUENCE_RESETUP, PF_Cmd_SEQUENCE_FLATTEN,
                       PF_Cmd_SEQUENCE_SETDOWN, PF_Cmd_DO_DIALOG, PF_Cmd_FRAME_SETUP, PF_Cmd_FRAME_SETDOWN,
                       PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_SMART_PRE_RENDER, PF_Cmd_SMART_RENDER}) {
        const PF_OutData before = filledOutData(0xA5);
        // Clearing in each round keeps calls made by applying, or by the command before, out of
        // the emptiness check below.
        services().callLog().clear();
        const emulator::CommandResult r = host->send(cmd, &before);
        EXPECT_EQ(r.err, PF_Err_NONE) << emulator::commandName(cmd);
        EXPECT_EQ(std::memcmp(&r.out, &before, sizeof before), 0) << emulator::commandName(cmd);
        EXPECT_TRUE(services().callLog().records().empty()) << emulator::commandName(cmd);
    }
}

struct DynamicFlagsCase {
    bool animation;
    A_long flagsBefore;
    A_long flagsAfter;
};

class DynamicFlags : public ModuleTest, public ::testing::WithParamInterface<DynamicFlagsCase> {};

// The flag has to be switched on its own: the cases start from other bits set, or from -1, and
// expect those bits back unchanged. For example 0x06000002 with animation off becomes 0x06000000.
TEST_P(DynamicFlags, WideTimeInputFollowsAnimationEnableAlone) {
    applyTo(shapeLayer(16, 16));
    // Writing to the parameter store directly avoids host->setValue, which would send a flag query
    // and an interface update before the one under test.
    services().params().setValue(paramAnimationEnable, number(GetParam().animation));
    PF_OutData before{};
    before.out_flags = GetParam().flagsBefore;
    const emulator::CommandResult r = host->send(PF_Cmd_QUERY_DYNAMIC_FLAGS, &before);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(r.out.out_flags, GetParam().flagsAfter);
}

INSTANTIATE_TEST_SUITE_P(Flags, DynamicFlags,
                         ::testing::Values(DynamicFlagsCase{true, 0, PF_OutFlag_WIDE_TIME_INPUT},
                                           DynamicFlagsCase{true, 0x06000000, 0x06000002},
                                           DynamicFlagsCase{false, 0x06000002, 0x06000000},
                                           DynamicFlagsCase{false, -1, ~PF_OutFlag_WIDE_TIME_INPUT},
                                           DynamicFlagsCase{true, -1, -1}));

// A checkout that fails must still be paired with a check-in, and the flags must stay as they came
// in, because the value that decides them was not obtained.
TEST_F(ModuleTest, DynamicFlagsWithAFailedCheckoutStillCheckIn) {
    applyTo(shapeLayer(16, 16));
    services().params().setValue(paramAnimationEnable, number(1));
    services().faults().failCall("checkout_param", 1, PF_Err_OUT_OF_MEMORY);
    services().callLog().clear();
    PF_OutData before{};
    before.out_flags = 0x06000000;
    const emulator::CommandResult r = host->send(PF_Cmd_QUERY_DYNAMIC_FLAGS, &before);
    EXPECT_EQ(r.err, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(r.out.out_flags, 0x06000000);
    EXPECT_EQ(services().callLog().calls("checkin_param").size(), 1u);
    const auto checkouts = services().callLog().calls("checkout_param");
    ASSERT_EQ(checkouts.size(), 1u);
    EXPECT_EQ(checkouts[0].index, paramAnimationEnable);
}

TEST_F(ModuleTest, PluginDataEntryReturnsTheCallbacksResult) {
    // The library object is a temporary that ends with this statement. The pointer is used after
    // that, so the module has to stay loaded; the fixture's host was built from the same path.
    auto entry = reinterpret_cast<PluginDataEntryFunctionPtr>(emulator::ModuleLibrary(KNOTWISP_MODULE_PATH).symbol(
        "PluginDataEntryFunction"));
    ASSERT_NE(entry, nullptr);
    // 1234 stands beside two named codes to show that the result is handed back as it is, not
    // mapped to a known error.
    for (PF_Err answer : {PF_Err{PF_Err_NONE}, PF_Err{PF_Err_OUT_OF_MEMORY}, PF_Err{1234}}) {
        // The callback must convert to a plain function pointer, so the lambda can capture nothing
        // and reads a static instead. A static's initialiser runs once, hence the separate
        // assignment for each round.
        static PF_Err callbackAnswer;
        callbackAnswer = answer;
        const PF_Err err = entry(nullptr,
                                 [](PF_PluginDataPtr, const A_u_char*, const A_u_char*, const A_u_char*,
                                    const A_u_char*, A_long, A_long, A_long, A_long) { return callbackAnswer; },
                                 nullptr, nullptr, nullptr);
        EXPECT_EQ(err, answer);
    }
}

}  // namespace
}  // namespace effect::testing

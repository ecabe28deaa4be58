// A render in which the host fails: the first error is returned, and everything
// acquired is released, whichever call failed.
#include <set>

#include "module_fixture.h"

namespace effect::testing {
namespace {

constexpr PF_Err injected = 1234;
// Quoted, so that the PF World Transform Suite does not match.
const std::string worldSuiteName = std::string("\"") + kPFWorldSuite + "\"";

// Calls whose failure the render must report as its result.
const std::set<std::string> reportedCalls = {
    "PF_GetPixelFormat",       "PF_NewWorld",          "AEGP_GetEffectLayer",     "AEGP_GetLayerObjectType",
    "AEGP_GetNewTextOutlines", "AEGP_GetNumTextOutlines", "AEGP_GetIndexedTextOutline", "PF_PathNumSegments",
    "PF_PathVertexInfo",       "PF_PathPrepareSegLength", "PF_PathGetSegLength",   "PF_PathCleanupSegLength",
    "AEGP_DisposeTextOutlines", "PF_CheckoutPath",     "PF_CheckinPath",          "PF_PathIsOpen",
    "transfer_rect"};

struct Scene {
    const char* name;
    bool text;
    PF_PixelFormat format;  // of the output, the temporary world and every surface converted into them
};

void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

// Two outlines or a curved mask, with every stage of the render switched on.
class FailureScene : public ModuleTest {
protected:
    void makeScene(bool text) {
        if (text) {
            applyTo(presetTextLayer(64, 64, {square(8, 8, 20, 4), square(36, 36, 20, 5)}));
            set(paramOrderModifier, number(orderRandom));
        } else {
            applyTo(shapeLayer(64, 64, {"M 8 8 C 20 0 40 0 56 8 L 56 56 Z"}));
            set(paramMask, number(1));
            set(paramOrderModifier, number(orderReverse));
        }
        set(paramOriginalPathEnable, number(1));
        set(paramAnimationEnable, number(1));
        set(paramStagger, number(1));
    }
};

class RenderFailures : public FailureScene, public ::testing::WithParamInterface<Scene> {
protected:
    void SetUp() override {
        FailureScene::SetUp();
        makeScene(GetParam().text);
        services().settings().pixelFormat = GetParam().format;
    }
};

TEST_P(RenderFailures, EveryFailingCallIsReportedAndNothingLeaks) {
    services().callLog().clear();
    const emulator::RenderResult clean = host->render(10);
    ASSERT_EQ(clean.err, PF_Err_NONE);
    ASSERT_EQ(clean.output.format(), GetParam().format);
    const auto calls = services().callLog().records();
    ASSERT_GT(calls.size(), 40u);

    bool handleSuiteSeen = false;
    bool worldSuiteTried = false;
    for (size_t n = 1; n <= calls.size(); ++n) {
        const std::string& function = calls[n - 1].function;
        // A drawing surface gives its memory handle back through a suite handler of its
        // own; when the host refuses it that suite, the handle is left rather than the
        // render failing while it unwinds.
        const bool surfaceRelease = function == "AcquireSuite" &&
                                    calls[n - 1].detail.find(kPFHandleSuite) != std::string::npos && handleSuiteSeen;
        if (function == "AcquireSuite" && calls[n - 1].detail.find(kPFHandleSuite) != std::string::npos)
            handleSuiteSeen = true;
        SCOPED_TRACE("call " + std::to_string(n) + ": " + function);
        services().faults().clear();
        services().faults().failNthCall(static_cast<int>(n), injected);
        const emulator::RenderResult r = host->render(10);
        const PF_Err err = r.err;
        if (reportedCalls.count(function)) {
            EXPECT_EQ(err, injected);
        } else if (surfaceRelease) {
            EXPECT_EQ(err, PF_Err_NONE);
        } else if (function == "AcquireSuite" && calls[n - 1].detail.find(worldSuiteName) != std::string::npos) {
            // The render's world suite fails with a code and a message of its own.
            worldSuiteTried = true;
            EXPECT_EQ(err, A_Err_MISSING_SUITE);
            EXPECT_TRUE(r.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
            EXPECT_STREQ(r.out.return_msg, "Not able to acquire AEFX Suite.");
        } else if (function == "AcquireSuite") {
            EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
        } else {
            EXPECT_TRUE(err == PF_Err_NONE || err == injected) << err;
        }
        for (const std::string& v : services().violations())
            EXPECT_TRUE(surfaceRelease && v.find("memory handle") != std::string::npos) << v;
        services().ledger().clearViolations();
    }
    EXPECT_TRUE(worldSuiteTried);
    services().faults().clear();
}

// Each source at each depth: the 16-bit and float renders make the same host calls
// as the 8-bit one, and each must fail them the same way.
INSTANTIATE_TEST_SUITE_P(Sources, RenderFailures,
                         ::testing::Values(Scene{"text", true, PF_PixelFormat_ARGB32},
                                           Scene{"mask", false, PF_PixelFormat_ARGB32},
                                           Scene{"text16", true, PF_PixelFormat_ARGB64},
                                           Scene{"mask16", false, PF_PixelFormat_ARGB64},
                                           Scene{"text32", true, PF_PixelFormat_ARGB128},
                                           Scene{"mask32", false, PF_PixelFormat_ARGB128}),
                         [](const auto& info) { return std::string(info.param.name); });

// A suite the render no longer needs once a call has failed is not fetched, so a
// host without it cannot replace the first error with its own.
struct WithheldAfterFailure {
    const char* name;
    bool text;
    const char* failing;  // its first call fails with PF_Err_OUT_OF_MEMORY
    const char* suite;
    int32_t version;
};

void PrintTo(const WithheldAfterFailure& c, std::ostream* os) { *os << c.name; }

class SuiteAfterFailure : public FailureScene, public ::testing::WithParamInterface<WithheldAfterFailure> {};

TEST_P(SuiteAfterFailure, TheFirstErrorIsReturned) {
    const WithheldAfterFailure& c = GetParam();
    makeScene(c.text);
    services().faults().failCall(c.failing, 1, PF_Err_OUT_OF_MEMORY);
    services().faults().withholdSuite(c.suite, c.version);
    EXPECT_EQ(host->render(10).err, PF_Err_OUT_OF_MEMORY);
    services().faults().clear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuiteAfterFailure,
    ::testing::Values(
        WithheldAfterFailure{"PathDataSuiteAfterTheFirstOutline", true, "AEGP_GetIndexedTextOutline",
                             kPFPathDataSuite, 1},
        WithheldAfterFailure{"PathQuerySuiteAfterNewWorld", false, "PF_NewWorld", kPFPathQuerySuite, 1},
        WithheldAfterFailure{"PathDataSuiteOfTheMaskAfterNewWorld", false, "PF_NewWorld", kPFPathDataSuite, 1},
        WithheldAfterFailure{"PathDataSuiteAfterTheCheckout", false, "PF_CheckoutPath", kPFPathDataSuite, 1},
        WithheldAfterFailure{"TransformSuiteAfterTheLayerQuery", false, "AEGP_GetLayerObjectType",
                             kPFWorldTransformSuite, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, WithoutATemporaryWorldTheOriginalPathIsStillDrawn) {
    applyTo(shapeLayer(48, 48, {"M 4 24 L 44 24"}));
    set(paramMask, number(1));
    set(paramOriginalPathEnable, number(1));
    set(paramOriginalPathWidth, number(4));
    services().faults().failCall("PF_NewWorld", 1, PF_Err_OUT_OF_MEMORY);
    services().callLog().clear();
    const emulator::RenderResult r = host->render(0);
    EXPECT_EQ(r.err, PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(services().callLog().calls("transfer_rect").empty());
    EXPECT_TRUE(services().callLog().calls("PF_DisposeWorld").empty());
    // One conversion: the path surface into the output; none into the missing world.
    // The mask is not read after the failure, so there is nothing to see, but the
    // path surface is still converted into the output: one conversion, none into the missing world.
    EXPECT_EQ(services().callLog().calls("AEGP_IterateGeneric").size(), 1u);
}

TEST_F(ModuleTest, TextOutlinesAreDisposedAfterALaterFailure) {
    applyTo(presetTextLayer(48, 48, {square(8, 8, 20)}));
    services().faults().failCall("PF_PathVertexInfo", 2, PF_Err_INVALID_INDEX);
    services().callLog().clear();
    EXPECT_EQ(host->render(0).err, PF_Err_INVALID_INDEX);
    EXPECT_EQ(services().callLog().calls("AEGP_DisposeTextOutlines").size(), 1u);
}

}  // namespace
}  // namespace effect::testing

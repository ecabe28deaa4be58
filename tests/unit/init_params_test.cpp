// The render settings taken from the checked-out parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulator/host_services.h"
#include "params/init_params.h"
#include "params/param_index.h"
#include "params/param_setup.h"

namespace {

// The effect's own parameter set-up, run against the emulator, gives the defaults.
class InitParams : public ::testing::Test {
protected:
    void SetUp() override {
        in = services.makeInData();
        PF_OutData out{};
        ASSERT_EQ(paramsSetup(&in, &out), PF_Err_NONE);
        for (int i = 0; i < services.params().count(); ++i) defs.push_back(services.params().definitionAt(i, 0));
        for (auto& d : defs) pointers.push_back(&d);
    }
    void slider(int index, double v) { defs[index].u.fs_d.value = v; }
    void checkbox(int index, bool on) { defs[index].u.bd.value = on; }
    void downsample(A_long xDen, A_long yDen) {
        in.downsample_x = {1, static_cast<A_u_long>(xDen)};
        in.downsample_y = {1, static_cast<A_u_long>(yDen)};
    }
    myParams run() {
        myParams s{};
        PF_OutData out{};
        initParams(&in, &out, pointers.data(), &s);
        return s;
    }

    emulator::HostServices services;
    PF_InData in{};
    std::vector<PF_ParamDef> defs;
    std::vector<PF_ParamDef*> pointers;
};

TEST_F(InitParams, OpacityBytesTruncateTheProductWithTwoPointFiftyFive) {
    struct Case {
        double percent;
        uint8_t byte;
    };
    for (const Case c : {Case{100, 254}, Case{50, 127}, Case{0, 0}, Case{1, 2}}) {
        slider(paramVertexOpacity, c.percent);
        slider(paramHandleOpacity, c.percent);
        const myParams s = run();
        EXPECT_EQ(s.vertexAlpha, c.byte) << c.percent;
        EXPECT_EQ(s.handleAlpha, c.byte) << c.percent;
    }
}

TEST_F(InitParams, SourceOpacityIsScaledButNotRounded) {
    EXPECT_EQ(run().sourceOpacity, 254.99999999999997);
    slider(paramSourceOpacity, 0);
    EXPECT_EQ(run().sourceOpacity, 0.0);
}

TEST_F(InitParams, DownsampleFactorsAreDividedInSinglePrecision) {
    downsample(2, 2);
    EXPECT_EQ(run().vertexSize, 2.5);
    downsample(3, 3);
    const myParams s = run();
    EXPECT_EQ(s.downsampleX, 0.3333333432674408);
    EXPECT_EQ(s.vertexSize, 1.666666716337204);
    downsample(1, 1);
    EXPECT_EQ(run().downsampleX, 1.0);
}

TEST_F(InitParams, OutlineWidthsAreClampedBeforeScalingAndCapOutlinesStayUnscaled) {
    slider(paramVertexSize, 5);
    slider(paramVertexStrokeWidth, 30);
    slider(paramCapSize, 3);
    slider(paramCapStrokeWidth, 30);
    myParams s = run();
    EXPECT_EQ(s.vertexStrokeWidth, 10.0);
    EXPECT_EQ(s.capStrokeWidth, 6.0);
    downsample(2, 2);
    s = run();
    EXPECT_EQ(s.vertexStrokeWidth, 5.0);
    EXPECT_EQ(s.capStrokeWidth, 6.0);
    EXPECT_EQ(s.capSize, 1.5);
}

TEST_F(InitParams, OnlyTheHorizontalFactorScalesSizes) {
    in.downsample_x = {1, 2};
    in.downsample_y = {1, 4};
    slider(paramHandleWidth, 4);
    slider(paramOriginalPathWidth, 6);
    const myParams s = run();
    EXPECT_EQ(s.downsampleY, 0.25);
    EXPECT_EQ(s.handleWidth, 2.0);
    EXPECT_EQ(s.originalPathWidth, 3.0);
    EXPECT_EQ(s.vertexSize, 2.5);
}

TEST_F(InitParams, AnimationOffMeansFullCompletionAndNoPathAnimation) {
    slider(paramCompletion, 40);
    checkbox(paramOriginalPathAnimate, true);
    checkbox(paramAnimationEnable, false);
    myParams s = run();
    EXPECT_EQ(s.completion, 1.0);
    EXPECT_FALSE(s.animateOriginalPath);
    checkbox(paramAnimationEnable, true);
    s = run();
    EXPECT_EQ(s.completion, 0.4);
    EXPECT_TRUE(s.animateOriginalPath);
}

TEST_F(InitParams, InheritedCapColourIsTheHandleColour) {
    defs[paramHandleColor].u.cd.value = PF_Pixel{255, 10, 20, 30};
    defs[paramCapColor].u.cd.value = PF_Pixel{255, 200, 100, 50};
    myParams s = run();
    EXPECT_EQ(std::memcmp(&s.capColor, &defs[paramHandleColor].u.cd.value, sizeof(PF_Pixel)), 0);
    checkbox(paramInheritHandleColor, false);
    s = run();
    EXPECT_EQ(std::memcmp(&s.capColor, &defs[paramCapColor].u.cd.value, sizeof(PF_Pixel)), 0);
}

TEST_F(InitParams, FractionsAndListsAfterFilling) {
    slider(paramHandleLength, 250);
    slider(paramOriginalPathOpacity, 30);
    const myParams s = run();
    EXPECT_EQ(s.handleLength, 2.5);
    EXPECT_EQ(s.originalPathOpacity, 30 * 0.01);
    EXPECT_TRUE(s.drawVertices);
    EXPECT_EQ(s.vertexStyle, 4);
    EXPECT_EQ(s.capStyle, 3);
    EXPECT_EQ(s.pathSource, 0);
    EXPECT_EQ(s.maskLength, 0.0);
    EXPECT_TRUE(s.vertices.empty() && s.outlines.empty() && s.pathOrder.empty() && s.vertexCompletion.empty());
}

}  // namespace

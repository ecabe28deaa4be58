// The render settings taken from the checked-out parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "emulator/host_services.h"
#include "params/init_params.h"
#include "params/param_index.h"
#include "params/param_setup.h"

namespace effect::testing {
namespace {

// The effect's own parameter set-up, run against the emulator, gives the defaults.
class InitParams : public ::testing::Test {
protected:
    // A failed set-up leaves through the ASSERT before anything is checked out, and GoogleTest
    // then skips the test body.
    void SetUp() override {
        in = services.makeInData();
        PF_OutData out{};
        services.startCommand(PF_Cmd_PARAMS_SETUP);
        ASSERT_EQ(paramsSetup(&in, &out), PF_Err_NONE);
        checkOut();
    }
    // The values as the host checks them out from its store.
    void checkOut() {
        // Rereads every definition from the store, which discards earlier edits made through
        // slider() and checkbox(). The position in defs is the parameter index, so defs[paramX]
        // works directly.
        defs.clear();
        pointers.clear();
        for (int i = 0; i < services.params().count(); ++i) defs.push_back(services.params().definitionAt(i, 0));
        // Addresses are taken in a second loop because push_back may reallocate defs and leave
        // earlier pointers dangling.
        for (auto& d : defs) pointers.push_back(&d);
    }
    // Edits the checked-out copy, not the host's store, so the change lasts only until the next
    // checkOut().
    void slider(int index, double v) { defs[index].u.fs_d.value = v; }
    void checkbox(int index, bool on) { defs[index].u.bd.value = on; }
    // Takes denominators: downsample(2, 4) means half width and quarter height.
    void downsample(A_long xDen, A_long yDen) {
        in.downsample_x = {1, static_cast<A_u_long>(xDen)};
        in.downsample_y = {1, static_cast<A_u_long>(yDen)};
    }
    // Starts from a value-initialised myParams each time, so nothing carries over from an earlier
    // run. Changes to in and defs do persist between runs within a test.
    myParams run() {
        myParams s{};
        PF_OutData out{};
        initParams(&in, &out, pointers.data(), &s);
        return s;
    }

    emulator::HostServices services;
    PF_InData in{};
    std::vector<PF_ParamDef> defs;
    // Points into defs, so defs must not grow or shrink without pointers being rebuilt.
    std::vector<PF_ParamDef*> pointers;
};

TEST_F(InitParams, OpacityBytesTruncateTheProductWithTwoPointFiftyFive) {
    struct Case {
        double percent;
        uint8_t byte;
    };
    // In double precision 100 * 2.55 is 254.99999999999997, which truncates to 254, so full
    // opacity is not 255. Likewise 50 gives about 127.5 and becomes 127, and 1 gives 2.55 and
    // becomes 2.
    for (const Case c : {Case{100, 254}, Case{50, 127}, Case{0, 0}, Case{1, 2}}) {
        slider(paramVertexOpacity, c.percent);
        slider(paramHandleOpacity, c.percent);
        const myParams s = run();
        EXPECT_EQ(s.vertexAlpha, c.byte) << c.percent;
        EXPECT_EQ(s.handleAlpha, c.byte) << c.percent;
    }
}

TEST_F(InitParams, SourceOpacityIsScaledButNotRounded) {
    // The default of 100 percent keeps its fraction here, unlike the byte opacities. The
    // comparison is exact, so computing the factor another way, such as 255 / 100, could fail it.
    EXPECT_EQ(run().sourceOpacity, 254.99999999999997);
    slider(paramSourceOpacity, 0);
    EXPECT_EQ(run().sourceOpacity, 0.0);
}

// One third divided as float and then widened is 0.3333333432674408, where a double division would
// give 0.3333333333333333. The error carries into the sizes: the default vertex size 5 becomes
// 1.666666716337204.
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

// An outline may be at most twice its shape's size. For vertices, 30 is cut to 2 * 5 = 10, and
// half resolution makes that 5. For caps, 30 is cut to 2 * 3 = 6 and stays 6 although the cap
// itself shrinks to 1.5, so the limit comes from the unscaled size.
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

// The factors differ so that a mix-up shows: a handle width of 4 gives 2 with the horizontal half,
// but would give 1 with the vertical quarter. The vertical factor is still stored.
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

// Switching animation off overrides the slider, which stays at 40 throughout, and also the path's
// own checkbox. Path animation therefore needs both boxes on.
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

// Inheritance is on by default, so the first run ignores the cap's own colour. PF_Pixel is
// compared bytewise, which covers alpha as well.
TEST_F(InitParams, InheritedCapColourIsTheHandleColour) {
    defs[paramHandleColor].u.cd.value = PF_Pixel{255, 10, 20, 30};
    defs[paramCapColor].u.cd.value = PF_Pixel{255, 200, 100, 50};
    myParams s = run();
    EXPECT_EQ(std::memcmp(&s.capColor, &defs[paramHandleColor].u.cd.value, sizeof(PF_Pixel)), 0);
    checkbox(paramInheritHandleColor, false);
    s = run();
    EXPECT_EQ(std::memcmp(&s.capColor, &defs[paramCapColor].u.cd.value, sizeof(PF_Pixel)), 0);
}

// Percentages become fractions, so a handle length of 250 gives 2.5 and may exceed 1. The styles
// checked are the set-up's defaults, and the lists must still be empty after initParams.
TEST_F(InitParams, FractionsAndListsAfterFilling) {
    slider(paramHandleLength, 250);
    slider(paramOriginalPathOpacity, 30);
    const myParams s = run();
    EXPECT_EQ(s.handleLength, 2.5);
    // Written as a product so that the exact comparison sees the same rounding as the conversion.
    EXPECT_EQ(s.originalPathOpacity, 30 * 0.01);
    EXPECT_TRUE(s.drawVertices);
    EXPECT_EQ(s.vertexStyle, 4);
    EXPECT_EQ(s.capStyle, 3);
    EXPECT_EQ(s.pathSource, 0);
    EXPECT_EQ(s.maskLength, 0.0);
    EXPECT_TRUE(s.vertices.empty() && s.outlines.empty() && s.pathOrder.empty() && s.vertexCompletion.empty());
}

// Every member read from a parameter, each case on otherwise default values set
// through the host's own store, so that a checkbox can arrive as any A_long.
struct Mapping {
    // Becomes part of the generated test name, so it must be unique and contain only letters and
    // digits.
    const char* name;
    // Several entries are needed where one parameter affects how another is read, such as a size
    // that limits a stroke width.
    std::vector<std::pair<int, emulator::ParamValue>> values;
    // Returns double whatever the member's type, so flags, styles, bytes and sizes fit one table.
    std::function<double(const myParams&)> read;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Mapping.
// Without it, a failure would print the struct's raw bytes.
void PrintTo(const Mapping& m, std::ostream* os) { *os << m.name; }

// Serves sliders, popups and checkboxes alike, since the store takes all of them as a number.
emulator::ParamValue num(double v) {
    emulator::ParamValue p;
    p.number = v;
    return p;
}

emulator::ParamValue rgb(A_u_char r, A_u_char g, A_u_char b) {
    emulator::ParamValue p;
    p.color = PF_Pixel{255, r, g, b};
    return p;
}

// A colour as one number, so colour members share the table with the others.
double packed(const PF_Pixel& c) {
    // The widening to uint32_t comes before the shift, because an alpha of 255 shifted by 24 would
    // overflow a signed int. A double holds any 32-bit value exactly, so distinct colours stay
    // distinct: packed(1, 2, 3) is 0xFF010203.
    return static_cast<double>(uint32_t{c.alpha} << 24 | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
}
// Builds the expected side with the same packing and the opaque alpha that rgb() sets.
double packed(A_u_char r, A_u_char g, A_u_char b) { return packed(PF_Pixel{255, r, g, b}); }

// Low byte 0 although the value is not: a host may send such a checkbox, and it reads as off.
constexpr double offInLowByte = 0x100;
// Neither 0 nor 1, but its low byte is 1, so it reads as on and the member must hold exactly 1.
constexpr double onInLowByte = 0x201;

// Expected values include the half-width factor where a member is scaled: vertex size 7 gives 3.5.
// A vertex stroke of 4 on size 1 is first limited to 2, then halved to 1, while the cap stroke
// keeps its limit of 2 * 2 = 4. The OriginalPathAnimate case turns animation on first, since with
// it off the member would be 0 whatever the checkbox held. A new parameter needs a row here to be
// covered.
const Mapping mappings[] = {
    {"MaskId", {{paramMask, num(3)}}, [](const myParams& s) { return double(s.maskId); }, 3},
    {"VertexStyle", {{paramVertexStyle, num(shapeSquare)}}, [](const myParams& s) { return double(s.vertexStyle); },
     shapeSquare},
    {"VertexSize", {{paramVertexSize, num(7)}}, [](const myParams& s) { return s.vertexSize; }, 3.5},
    {"VertexColor", {{paramVertexColor, rgb(1, 2, 3)}}, [](const myParams& s) { return packed(s.vertexColor); },
     packed(1, 2, 3)},
    {"VertexStrokeWidth", {{paramVertexStrokeWidth, num(4)}},
     [](const myParams& s) { return s.vertexStrokeWidth; }, 2},
    {"VertexStrokeWidthClampedToTwiceTheSize", {{paramVertexSize, num(1)}, {paramVertexStrokeWidth, num(4)}},
     [](const myParams& s) { return s.vertexStrokeWidth; }, 1},
    {"VertexStrokeColor", {{paramVertexStrokeColor, rgb(4, 5, 6)}},
     [](const myParams& s) { return packed(s.vertexStrokeColor); }, packed(4, 5, 6)},
    {"SoloStroke", {{paramSoloStroke, num(2)}}, [](const myParams& s) { return double(s.soloStroke); }, 1},
    {"SoloStrokeByItsLowByte", {{paramSoloStroke, num(onInLowByte)}},
     [](const myParams& s) { return double(s.soloStroke); }, 1},
    {"VertexOpacity", {{paramVertexOpacity, num(50)}}, [](const myParams& s) { return double(s.vertexAlpha); },
     127},
    {"HandlesEnable", {{paramHandlesEnable, num(offInLowByte)}},
     [](const myParams& s) { return double(s.handlesEnabled); }, 0},
    {"HandleWidth", {{paramHandleWidth, num(6)}}, [](const myParams& s) { return s.handleWidth; }, 3},
    {"HandleLength", {{paramHandleLength, num(250)}}, [](const myParams& s) { return s.handleLength; }, 2.5},
    {"HandleColor", {{paramHandleColor, rgb(7, 8, 9)}}, [](const myParams& s) { return packed(s.handleColor); },
     packed(7, 8, 9)},
    {"HandleOpacity", {{paramHandleOpacity, num(1)}}, [](const myParams& s) { return double(s.handleAlpha); }, 2},
    {"CapStyle", {{paramCapStyle, num(shapeSquare)}}, [](const myParams& s) { return double(s.capStyle); }, shapeSquare},
    {"CapSize", {{paramCapSize, num(9)}}, [](const myParams& s) { return s.capSize; }, 4.5},
    {"InheritHandleColor", {{paramInheritHandleColor, num(offInLowByte)}},
     [](const myParams& s) { return double(s.inheritHandleColor); }, 0},
    {"CapColorInherited", {{paramHandleColor, rgb(10, 11, 12)}, {paramCapColor, rgb(13, 14, 15)}},
     [](const myParams& s) { return packed(s.capColor); }, packed(10, 11, 12)},
    {"CapColorOwn", {{paramInheritHandleColor, num(0)}, {paramCapColor, rgb(13, 14, 15)}},
     [](const myParams& s) { return packed(s.capColor); }, packed(13, 14, 15)},
    {"CapColorOwnWhenInheritIsOffInItsLowByte",
     {{paramInheritHandleColor, num(offInLowByte)}, {paramCapColor, rgb(13, 14, 15)}},
     [](const myParams& s) { return packed(s.capColor); }, packed(13, 14, 15)},
    {"CapStrokeWidthUnscaled", {{paramCapStrokeWidth, num(5)}}, [](const myParams& s) { return s.capStrokeWidth; },
     5},
    {"CapStrokeWidthClampedToTwiceTheSize", {{paramCapSize, num(2)}, {paramCapStrokeWidth, num(5)}},
     [](const myParams& s) { return s.capStrokeWidth; }, 4},
    {"CapStrokeColor", {{paramCapStrokeColor, rgb(16, 17, 18)}},
     [](const myParams& s) { return packed(s.capStrokeColor); }, packed(16, 17, 18)},
    {"OriginalPathEnable", {{paramOriginalPathEnable, num(2)}},
     [](const myParams& s) { return double(s.originalPathEnabled); }, 1},
    {"OriginalPathAnimate", {{paramAnimationEnable, num(1)}, {paramOriginalPathAnimate, num(offInLowByte)}},
     [](const myParams& s) { return double(s.animateOriginalPath); }, 0},
    {"OriginalPathAnimateWhileAnimating", {{paramAnimationEnable, num(2)}},
     [](const myParams& s) { return double(s.animateOriginalPath); }, 1},
    {"OriginalPathWidth", {{paramOriginalPathWidth, num(3)}}, [](const myParams& s) { return s.originalPathWidth; },
     1.5},
    {"OriginalPathColor", {{paramOriginalPathColor, rgb(19, 20, 21)}},
     [](const myParams& s) { return packed(s.originalPathColor); }, packed(19, 20, 21)},
    {"OriginalPathOpacity", {{paramOriginalPathOpacity, num(50)}},
     [](const myParams& s) { return s.originalPathOpacity; }, 0.5},
    {"AnimationEnable", {{paramAnimationEnable, num(onInLowByte)}},
     [](const myParams& s) { return double(s.animationEnabled); }, 1},
    {"AnimationOffInItsLowByte", {{paramAnimationEnable, num(offInLowByte)}, {paramCompletion, num(40)}},
     [](const myParams& s) { return s.completion; }, 1},
    {"Completion", {{paramAnimationEnable, num(1)}, {paramCompletion, num(40)}},
     [](const myParams& s) { return s.completion; }, 0.4},
    {"Stagger", {{paramStagger, num(2.5)}}, [](const myParams& s) { return s.stagger; }, 2.5},
    {"OrderModifier", {{paramOrderModifier, num(orderRandom)}}, [](const myParams& s) { return double(s.orderModifier); },
     orderRandom},
    {"SourceOpacity", {{paramSourceOpacity, num(40)}}, [](const myParams& s) { return s.sourceOpacity; }, 102},
};

// Inherits the fixture's SetUp, so each table row starts from a newly built host and default
// values.
class ParameterMapping : public InitParams, public ::testing::WithParamInterface<Mapping> {};

// At half width and quarter height, so that the scaled members show which factor they took.
TEST_P(ParameterMapping, TheMemberHoldsTheConvertedValue) {
    const Mapping& m = GetParam();
    for (const auto& [index, value] : m.values) services.params().setValue(index, value);
    // Needed after setValue, because run() reads the checked-out copies, which still hold the
    // defaults.
    checkOut();
    in.downsample_x = {1, 2};
    in.downsample_y = {1, 4};
    // Allows a few units in the last place, since products such as 40 * 2.55 need not equal the
    // literal 102 exactly.
    EXPECT_DOUBLE_EQ(m.read(run()), m.expected);
}

INSTANTIATE_TEST_SUITE_P(EveryParameter, ParameterMapping, ::testing::ValuesIn(mappings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InitParams, TheInputLayerIsCopiedWhole) {
    PF_EffectWorld& layer = defs[paramInput].u.ld;
    // Every field gets a distinct value, so a field copied from the wrong place shows. The row
    // length is 31 pixels of 4 bytes, 124.
    layer.width = 31, layer.height = 17, layer.rowbytes = 124, layer.extent_hint = {1, 2, 3, 4};
    // Only the address matters: one pixel cannot back a 31 by 17 image, so initParams must copy
    // the layer record without reading pixels through it.
    static PF_Pixel pixels[1];
    layer.data = pixels;
    const myParams s = run();
    // The copy is shallow: the settings share the layer's pixel memory and are valid only as long
    // as that memory is.
    EXPECT_EQ(s.inputWorld.data, layer.data);
    EXPECT_EQ(s.inputWorld.width, 31);
    EXPECT_EQ(s.inputWorld.height, 17);
    EXPECT_EQ(s.inputWorld.rowbytes, 124);
    EXPECT_EQ(s.inputWorld.extent_hint.right, 3);
}

}  // namespace
}  // namespace effect::testing

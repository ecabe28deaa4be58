// Eased, held and linear keyframes in the parameter store: values at chosen
// times worked out by hand, the range a slider's value is held to, and the
// parameters that hold between keys whatever their keys ask.
#include "emulator/param_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace emulator::testing {
namespace {

using Kind = KeySide::Kind;

KeySide linear() { return {}; }
KeySide hold() { return {Kind::Hold, 0, 0}; }
// An eased side: influence in percent, speed in value per frame.
KeySide ease(double influencePercent = defaultInfluence * 100, double speed = 0) {
    return {Kind::Ease, influencePercent / 100, speed};
}

Keyframe key(double frame, double value, KeySide in = linear(), KeySide out = linear()) {
    Keyframe k{frame, {value, {}}};
    k.in = in;
    k.out = out;
    return k;
}

Keyframe colorKey(double frame, PF_Pixel color, KeySide in = linear(), KeySide out = linear()) {
    Keyframe k{frame, {0, color}};
    k.in = in;
    k.out = out;
    return k;
}

PF_ParamDef slider(double min, double max) {
    PF_ParamDef def{};
    def.param_type = PF_Param_FLOAT_SLIDER;
    std::strcpy(def.name, "Slider");
    def.u.fs_d.valid_min = static_cast<PF_FpShort>(min);
    def.u.fs_d.valid_max = static_cast<PF_FpShort>(max);
    return def;
}

// A store whose parameter 1 is `def`, keyed with `keys`.
ParamStore storeWith(const PF_ParamDef& def, std::vector<Keyframe> keys) {
    ParamStore store;
    store.reset();
    EXPECT_EQ(store.add(-1, def), ParamStore::Addition::Added);
    store.setKeyframes(1, std::move(keys));
    return store;
}

struct EasedCase {
    const char* name;
    Keyframe a, b;
    double frame;
    double expected;
};

// Worked by hand, with u the Bézier's parameter. Influences of a third on both
// sides put the time handles at 1/3 and 2/3 of the segment, which makes the
// time polynomial t(u) = 3(1-u)²u/3 + 3(1-u)u²·2/3 + u³ = u: time and parameter
// agree, and at speed 0 the value is the smoothstep 3u² - 2u³.
const EasedCase easedCases[] = {
    // Symmetric influences: the curve is symmetric about the segment's centre,
    // so its midpoint is exactly the midpoint, whatever the influence.
    {"SymmetricEaseAtTheMidpoint", key(0, 0, linear(), ease()), key(24, 100, ease()), 12, 50},
    {"SymmetricStrongEaseAtTheMidpoint", key(0, 0, linear(), ease(80)), key(24, 100, ease(80)), 12, 50},
    // A quarter of the way, u = 1/4: 3/16 - 2/64 = 10/64 = 0.15625.
    {"EaseAQuarterOfTheWay", key(0, 0, linear(), ease()), key(24, 100, ease()), 6, 15.625},
    // An eighth, u = 1/8: 3/64 - 2/512 = 22/512.
    {"EaseAnEighthOfTheWay", key(0, 0, linear(), ease()), key(24, 100, ease()), 3, 100.0 * 22 / 512},
    // Between frames, frame 1.5, u = 1/16: 3/256 - 2/4096 = 46/4096.
    {"EaseBetweenFrames", key(0, 0, linear(), ease()), key(24, 100, ease()), 1.5, 100.0 * 46 / 4096},
    // Falling: 100 less the rise a quarter of the way.
    {"EaseFalling", key(0, 100, linear(), ease()), key(24, 0, ease()), 6, 84.375},
    // Not from 0, before frame 0: keys at -8 and 16, a quarter of the way is
    // frame -2: 20 + 60 · 0.15625.
    {"EaseBeforeFrameZero", key(-8, 20, linear(), ease()), key(16, 80, ease()), -2, 29.375},
    // Influence 100 % both sides: t(u) = 3(1-u)²u + u³ = 3u - 6u² + 4u³ and at
    // u = 1/4 that is 3/4 - 3/8 + 1/16 = 7/16: frame 7 of 16 is u = 1/4,
    // and the value there 3u² - 2u³ = 0.15625.
    {"FullInfluenceSolvedForTime", key(0, 0, linear(), ease(100)), key(16, 100, ease(100)), 7, 15.625},
    // Influence out 100 %, in a third: t(u) = 3(1-u)²u + 3(1-u)u²·2/3 + u³ =
    // 3u - 4u² + 2u³, at u = 1/2 that is 3/4: frame 6 of 8 is u = 1/2, value 50.
    {"UnevenInfluencesSolvedForTime", key(0, 0, linear(), ease(100)), key(8, 100, ease()), 6, 50},
    // Speed 30 per frame out, 0 in, over 10 frames: the handles' values are
    // 0 + 30 · 1/3 · 10 = 100 and 100; at u = 1/4 (frame 2.5) the value is
    // 100 · (3·(3/4)²·1/4 + 3·3/4·(1/4)² + (1/4)³) = 100 · 37/64.
    {"SpeedOut", key(0, 0, linear(), ease(100.0 / 3, 30)), key(10, 100, ease()), 2.5, 100.0 * 37 / 64},
    // A linear side beside an eased one has the straight line's slope and a
    // third's influence: handles 100/3 and 100, value 100 · (u + u² - u³).
    {"LinearIntoEase", key(0, 0), key(10, 100, ease()), 5, 62.5},
    {"LinearIntoEaseAQuarter", key(0, 0), key(10, 100, ease()), 2.5, 100.0 * 19 / 64},
    // And eased out into a linear side: handles 0 and 200/3, 100 · (2u² - u³).
    {"EaseIntoLinear", key(0, 0, linear(), ease()), key(10, 100), 5, 37.5},
    // Past the slider's range: speed 60 out makes the first handle 200, and at
    // u = 1/2 the curve is 3/8 · 200 + 3/8 · 100 + 1/8 · 100 = 125, held to 100.
    {"HeldToTheValidMaximum", key(0, 0, linear(), ease(100.0 / 3, 60)), key(10, 100, ease()), 5, 100},
    // Speed -30 out: handle -100; at u = 1/4, 100 · (-27 + 9 + 1)/64 < 0, held to 0.
    {"HeldToTheValidMinimum", key(0, 0, linear(), ease(100.0 / 3, -30)), key(10, 100, ease()), 2.5, 0},
    // Held: the first key's value until the next key.
    {"HoldJustBeforeTheNextKey", key(0, 10, linear(), hold()), key(10, 50), 9.999, 10},
    {"HoldMidway", key(0, 10, linear(), hold()), key(10, 50, ease()), 5, 10},
    {"HoldArrivedAt", key(0, 10, linear(), ease()), key(10, 50, hold()), 5, 10},
    // A hold's own way in still shapes the segment before it.
    {"EaseIntoAHold", key(0, 0, linear(), ease()), key(24, 100, ease(), hold()), 6, 15.625},
};

void PrintTo(const EasedCase& c, std::ostream* out) { *out << c.name; }

class EasedValues : public ::testing::TestWithParam<EasedCase> {};

TEST_P(EasedValues, MatchTheHandWorking) {
    const EasedCase& c = GetParam();
    const ParamStore store = storeWith(slider(0, 100), {c.a, c.b});
    EXPECT_NEAR(store.valueAt(1, c.frame).number, c.expected, 1e-9);
    EXPECT_EQ(store.definitionAt(1, c.frame).u.fs_d.value, store.valueAt(1, c.frame).number);
}

INSTANTIATE_TEST_SUITE_P(Slider, EasedValues, ::testing::ValuesIn(easedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EasedKeys, HoldOutsideTheKeys) {
    const ParamStore store = storeWith(slider(0, 100), {key(0, 20, linear(), ease()), key(10, 80, ease(), ease())});
    EXPECT_EQ(store.valueAt(1, -3.5).number, 20);
    EXPECT_EQ(store.valueAt(1, 0).number, 20);
    EXPECT_EQ(store.valueAt(1, 10).number, 80);
    EXPECT_EQ(store.valueAt(1, 250.25).number, 80);
}

TEST(EasedKeys, HoldTakesTheNextValueAtItsKey) {
    const ParamStore store = storeWith(slider(0, 100), {key(0, 10, linear(), hold()), key(10, 50), key(20, 90)});
    EXPECT_EQ(store.valueAt(1, 10).number, 50);
    EXPECT_DOUBLE_EQ(store.valueAt(1, 15).number, 70);  // linear on from there
}

// Each segment uses its own keys' sides: one key eased in and linear out.
TEST(EasedKeys, SidesBelongToTheirSegments) {
    const ParamStore store = storeWith(slider(0, 100), {key(0, 0), key(10, 50, ease(), linear()), key(20, 100)});
    EXPECT_NEAR(store.valueAt(1, 5).number, 50 * 0.625, 1e-9);  // linear into ease: 62.5 % of the rise
    EXPECT_DOUBLE_EQ(store.valueAt(1, 15).number, 75);          // linear on both sides
}

TEST(EasedKeys, AddNoKeyframe) {
    const ParamStore store =
        storeWith(slider(0, 100), {key(0, 0, linear(), ease()), key(12, 60, ease(50), hold()), key(24, 100, ease())});
    EXPECT_EQ(store.keyframeCount(1), 3);
    EXPECT_EQ(store.keyframes(1)[1].out.kind, Kind::Hold);
    EXPECT_EQ(store.keyframes(1)[1].in.influence, 0.5);
}

// Two linear sides are today's straight line, computed as before to the bit.
TEST(EasedKeys, LinearIsUnchanged) {
    const ParamStore store = storeWith(slider(0, 100), {key(-3, 7.25), key(21, 93.5)});
    for (double f = -3; f <= 21; f += 0.37) {
        const double t = (f - -3.0) / (21.0 - -3.0);
        EXPECT_EQ(store.valueAt(1, f).number, 7.25 + (93.5 - 7.25) * t) << "frame " << f;
    }
    PF_ParamDef color{};
    color.param_type = PF_Param_COLOR;
    const ParamStore colors = storeWith(color, {colorKey(0, {255, 0, 10, 200}), colorKey(9, {255, 255, 100, 0})});
    const PF_Pixel at = colors.valueAt(1, 4).color;
    EXPECT_EQ(at.red, std::lround(0 + 255 * (4.0 / 9)));
    EXPECT_EQ(at.green, std::lround(10 + 90 * (4.0 / 9)));
    EXPECT_EQ(at.blue, std::lround(200 - 200 * (4.0 / 9)));
}

// Colours ease each channel on the same time curve, to speed 0 (speeds are a
// slider's), and round each to a byte.
TEST(EasedKeys, ColoursEasePerChannel) {
    PF_ParamDef color{};
    color.param_type = PF_Param_COLOR;
    const PF_Pixel black{255, 0, 0, 0}, orange{255, 255, 128, 0};
    const ParamStore store =
        storeWith(color, {colorKey(0, black, linear(), ease(100.0 / 3, 500)), colorKey(24, orange, ease())});
    const PF_Pixel quarter = store.valueAt(1, 6).color;  // 0.15625 of each rise
    EXPECT_EQ(quarter.alpha, 255);
    EXPECT_EQ(quarter.red, 40);    // 39.84
    EXPECT_EQ(quarter.green, 20);  // 20.0
    EXPECT_EQ(quarter.blue, 0);
    const ParamStore linearIn = storeWith(color, {colorKey(0, black), colorKey(10, orange, ease())});
    EXPECT_EQ(linearIn.valueAt(1, 5).color.red, 159);  // 0.625 · 255 = 159.4
    EXPECT_EQ(linearIn.valueAt(1, 5).color.green, 80);  // 0.625 · 128
}

// Popups, checkboxes and masks hold between keys whatever their sides say, so
// a popup never passes through the separator between its choices.
TEST(EasedKeys, PopupsNeverPassThroughASeparator) {
    PF_ParamDef popup{};
    popup.param_type = PF_Param_POPUP;
    popup.u.pd.num_choices = 3;
    popup.u.pd.value = 1;
    popup.u.pd.u.namesptr = "Circle|(-|Square";
    const ParamStore store = storeWith(popup, {key(0, 1, linear(), ease(100, 5)), key(10, 3, ease(100, 5)),
                                               key(20, 1)});
    for (double f = -2; f < 10; f += 0.25) EXPECT_EQ(store.definitionAt(1, f).u.pd.value, 1) << "frame " << f;
    for (double f = 10; f < 20; f += 0.25) EXPECT_EQ(store.definitionAt(1, f).u.pd.value, 3) << "frame " << f;
    EXPECT_EQ(store.definitionAt(1, 20).u.pd.value, 1);

    PF_ParamDef checkbox{};
    checkbox.param_type = PF_Param_CHECKBOX;
    const ParamStore box = storeWith(checkbox, {key(0, 0, linear(), ease()), key(10, 1, ease())});
    EXPECT_EQ(box.definitionAt(1, 9.9).u.bd.value, 0);
    EXPECT_EQ(box.definitionAt(1, 10).u.bd.value, 1);
}

// For any influences within 0.1-100 % the time polynomial is solved to the
// time asked for, and the value at speed 0 never leaves the keys' values.
TEST(EasedKeys, SolvesEveryInfluenceForTime) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> influence(0.1, 100), unit(0, 1);
    for (int trial = 0; trial < 2000; ++trial) {
        const Keyframe a = key(3, 10, linear(), ease(influence(random)));
        const Keyframe b = key(11, 90, ease(influence(random)));
        const SegmentCurve curve = SegmentCurve::between(a, b);
        const double frame = 3 + 8 * unit(random);
        const double u = curve.parameterAt(frame);
        ASSERT_NEAR(curve.timeAt(u), frame, 1e-9) << "influences " << a.out.influence << ", " << b.in.influence;
        const double v = curve.at(frame);
        ASSERT_GE(v, 10 - 1e-9);
        ASSERT_LE(v, 90 + 1e-9);
    }
}

}  // namespace
}  // namespace emulator::testing

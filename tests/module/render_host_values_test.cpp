// Renders over what a host may hand out besides the usual: a null mask path,
// an output whose extent hint does not start at the origin, deep-colour composites.
#include <cstring>

#include "module_fixture.h"

namespace effect::testing {
namespace {

class RenderHostValues : public ModuleTest {
protected:
    emulator::OwnedWorld frame() {
        emulator::RenderResult r = host->render(0);
        EXPECT_EQ(r.err, PF_Err_NONE) << emulator::errorName(r.err);
        return std::move(r.output);
    }
    void marksOff() {
        set(paramHandlesEnable, number(0));
        set(paramVertexStyle, number(shapeNone));
    }
};

// A mask id the layer does not have checks out as a null path: read as an empty
// mask, still checked in, nothing drawn from it.
TEST_F(RenderHostValues, ANullMaskPathIsAnEmptyMask) {
    applyTo(shapeLayer(40, 40, {"M 6 6 C 20 0 30 0 34 6 L 34 34 Z"}));
    set(paramMask, number(1));
    marksOff();
    const emulator::OwnedWorld sourceOnly = frame();
    set(paramOriginalPathEnable, number(1));
    set(paramHandlesEnable, number(1));
    set(paramVertexStyle, number(shapeCircle));
    set(paramMask, number(5));

    services().callLog().clear();
    const emulator::OwnedWorld out = frame();
    EXPECT_EQ(services().callLog().calls("PF_CheckoutPath").size(), 1u);
    EXPECT_EQ(services().callLog().calls("PF_CheckinPath").size(), 1u);
    for (const char* read : {"PF_PathNumSegments", "PF_PathIsOpen", "PF_PathVertexInfo", "PF_PathPrepareSegLength"})
        EXPECT_TRUE(services().callLog().calls(read).empty()) << read;
    EXPECT_EQ(emulator::maxDifference(out, sourceOnly), 0);
}

// The host asks for the part of the output inside the extent hint; what lands
// there is what a render of the whole output puts there.
TEST_F(RenderHostValues, AnExtentHintAwayFromTheOriginRendersItsOwnPart) {
    auto layer = shapeLayer(64, 64, {"M 8 8 C 24 0 40 0 56 8 L 56 56 L 8 56 Z"});
    layer->kind = emulator::LayerKind::Solid;
    layer->fillColor = {255, 40, 90, 200};
    applyTo(layer);
    set(paramMask, number(1));
    set(paramSourceOpacity, number(60));
    const emulator::OwnedWorld whole = frame();

    const PF_Rect hint{20, 12, 60, 50};
    services().settings().outputExtentHint = hint;
    const emulator::OwnedWorld part = frame();
    int differing = 0;
    for (int y = hint.top; y < hint.bottom; ++y)
        for (int x = hint.left; x < hint.right; ++x)
            if (std::memcmp(&whole.at<PF_Pixel>(x, y), &part.at<PF_Pixel>(x, y), sizeof(PF_Pixel)) != 0) ++differing;
    EXPECT_EQ(differing, 0);
}

// Each composite carries the 16-bit opacity of its 8-bit one, round(opacity × 32768 / 255);
// the emulator records any deep-colour composite where the two disagree.
TEST_F(RenderHostValues, DeepColourCompositesCarryTheSixteenBitOpacity) {
    services().settings().pixelFormat = PF_PixelFormat_ARGB64;
    applyTo(shapeLayer(48, 48, {"M 8 8 C 20 0 30 0 40 8 L 40 40 Z"}));
    set(paramMask, number(1));
    set(paramSourceOpacity, number(50));
    set(paramHandleOpacity, number(70));
    set(paramVertexOpacity, number(100));
    services().callLog().clear();
    frame();
    const auto composites = services().callLog().calls("transfer_rect");
    ASSERT_EQ(composites.size(), 3u);
    const char* expected[] = {"opacity 127 opacitySu 16320", "opacity 178 opacitySu 22873",
                              "opacity 254 opacitySu 32639"};
    for (size_t i = 0; i < composites.size(); ++i)
        EXPECT_NE(composites[i].detail.find(expected[i]), std::string::npos) << composites[i].detail;
}

}  // namespace
}  // namespace effect::testing

// Render tests: frames of the module, and a text layer set up for comparing two ways of drawing one frame.
#pragma once

#include <utility>

#include "module_fixture.h"
#include "params/param_index.h"

namespace effect::testing {

class Render : public ModuleTest {
protected:
    emulator::OwnedWorld frame(A_long n = 0) {
        emulator::RenderResult r = host->render(n);
        EXPECT_EQ(r.err, PF_Err_NONE) << emulator::errorName(r.err);
        return std::move(r.output);
    }
    // Everything that draws marks off, so only the source remains.
    void marksOff() {
        set(paramHandlesEnable, number(0));
        set(paramVertexStyle, number(shapeNone));
    }
    static int alphaAt(const emulator::OwnedWorld& w, int x, int y) { return w.at<PF_Pixel>(x, y).alpha; }
};

class RenderDifferential : public Render {
protected:
    void SetUp() override {
        Render::SetUp();
        auto layer = textLayer("Kw", 70, 160, 100, 10, 75);
        layer->masks = emulator::parseSvgPath("M 10 90 C 40 60 120 60 150 90");
        applyTo(layer);
        set(paramOriginalPathEnable, number(1));
        set(paramVertexStyle, number(shapeCircle));
        set(paramVertexStrokeWidth, number(1.5));
        set(paramCapStyle, number(shapeSquare));
        set(paramCapStrokeWidth, number(1));
    }
};

}  // namespace effect::testing

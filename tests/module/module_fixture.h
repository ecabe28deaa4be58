// The real effect module driven through the emulator, as the host drives it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulator/host.h"
#include "emulator/layers/layer.h"
#include "emulator/layers/svg_path.h"
#include "hostapi/suites.h"
#include "params/param_index.h"
#include "support/clean_host.h"
#include "support/world_difference.h"

namespace effect::testing {

// Out data with every byte set, so a command that leaves a field alone shows it.
inline PF_OutData filledOutData(unsigned char byte) {
    PF_OutData out;
    std::memset(&out, byte, sizeof out);
    return out;
}

// Gives each test its own host around the effect module, along with helpers that build layers,
// wrap parameter values and compare results. SetUp loads the module, a test normally applies a
// layer before it sets values or renders, and TearDown then checks that the host was left with
// nothing held. Faults, settings and the call log belong to that host, so they end with the test.
inline std::unique_ptr<emulator::Host> loadModule() { return std::make_unique<emulator::Host>(KNOTWISP_MODULE_PATH); }

// One string may hold several subpaths, so each can add more than one mask; their order is kept. A
// parse error is not caught here and ends the test.
inline std::shared_ptr<emulator::Layer> shapeLayer(int width, int height, const std::vector<std::string>& masks = {}) {
    auto layer = std::make_shared<emulator::Layer>();
    layer->kind = emulator::LayerKind::Shape;
    layer->width = width;
    layer->height = height;
    for (const std::string& m : masks)
        for (auto& shape : emulator::parseSvgPath(m)) layer->masks.push_back(shape);
    return layer;
}

inline std::shared_ptr<emulator::Layer> textLayer(const std::string& text, double size, int width, int height,
                                                  double x, double y) {
    auto layer = std::make_shared<emulator::Layer>();
    layer->kind = emulator::LayerKind::Text;
    layer->width = width;
    layer->height = height;
    layer->text = {text, "DejaVu Sans", size, x, y};
    return layer;
}

// Checkboxes and popups take their values this way too: number(1) switches a checkbox on.
inline emulator::ParamValue number(double v) {
    emulator::ParamValue p;
    p.number = v;
    return p;
}

inline emulator::ParamValue colour(A_u_char r, A_u_char g, A_u_char b) {
    emulator::ParamValue p;
    p.color = PF_Pixel{255, r, g, b};
    return p;
}

// Every test ends with an empty ledger and no violations.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { host = loadModule(); }
    // Runs even after a failed ASSERT. A test that provokes violations on purpose has to clear
    // them before it ends.
    void TearDown() override { emulator::testing::expectCleanHost(host->services()); }
    emulator::HostServices& services() { return host->services(); }

    // The layer goes in first, because applying the effect works on the layer the host holds at
    // that moment.
    void applyTo(std::shared_ptr<emulator::Layer> layer) {
        services().setLayer(std::move(layer));
        host->apply();
    }
    // A failed ASSERT leaves this helper but not the calling test, which carries on with the
    // failure recorded.
    void set(int index, emulator::ParamValue value) { ASSERT_EQ(host->setValue(index, value), PF_Err_NONE); }

    static std::string join(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }

    std::unique_ptr<emulator::Host> host;
};

// A closed square of four corner vertices (no handles), side `size`, top-left (x, y).
inline emulator::PathShape square(double x, double y, double size, int corners = 4) {
    emulator::PathShape s;
    s.closed = true;
    // Corners run clockwise on screen from the top left. A fifth one rises above the middle of the
    // top edge: square(4, 4, 10, 5) ends with (9, -1). With five entries in each array, corners
    // must lie between 0 and 5.
    const double xs[] = {x, x + size, x + size, x, x + size / 2};
    const double ys[] = {y, y, y + size, y + size, y - size / 2};
    // Both handles sit on the vertex itself, which makes every side straight.
    for (int i = 0; i < corners; ++i) s.vertices.push_back({xs[i], ys[i], xs[i], ys[i], xs[i], ys[i]});
    return s;
}

inline std::shared_ptr<emulator::Layer> presetTextLayer(int width, int height, std::vector<emulator::PathShape> outlines) {
    auto layer = std::make_shared<emulator::Layer>();
    layer->kind = emulator::LayerKind::Text;
    layer->width = width;
    layer->height = height;
    layer->presetOutlines = std::move(outlines);
    return layer;
}

// Times come in call order with repeats kept. The log has to be cleared beforehand if earlier
// commands should not count.
inline std::vector<A_long> checkoutTimes(emulator::HostServices& s, A_long index) {
    std::vector<A_long> times;
    for (const auto& r : s.callLog().calls("checkout_param"))
        if (r.index == index) times.push_back(r.time);
    return times;
}

// Size and format are compared first, so maxDifference is reached only for worlds of the same
// shape.
inline bool sameBytes(const emulator::OwnedWorld& a, const emulator::OwnedWorld& b) {
    return a.width() == b.width() && a.height() == b.height() && a.format() == b.format() &&
           emulator::maxDifference(a, b) == 0;
}

}  // namespace effect::testing

// A host without a module, with a small layer, for calling its suites the way
// an effect does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/host_services.h"
#include "emulator/layers/layer.h"
#include "emulator/layers/svg_path.h"
#include "emulator/ledger_keys.h"
#include "hostapi/suites.h"

namespace emulator::testing {

struct Suites {
    const SPBasicSuite* basic;
    template <typename T>
    const T* get(const char* name, int32_t version) {
        const void* s = nullptr;
        EXPECT_EQ(basic->AcquireSuite(name, version, &s), kSPNoError) << name;
        return static_cast<const T*>(s);
    }
    // Releases every hold of the suites a case acquired.
    void releaseAll(HostServices& host) {
        const std::pair<const char*, int32_t> held[] = {
            {kPFPathQuerySuite, 1},       {kPFPathDataSuite, 1},   {kPFWorldSuite, 2},
            {kAEGPStreamSuite, 7},        {kPFHandleSuite, 2},     {kAEGPPFInterfaceSuite, 1},
            {kAEGPTextLayerSuite, 1},     {kAEGPEffectSuite, 2},   {kAEGPIterateSuite, 1},
            {kAEGPDynamicStreamSuite, 2}, {kPFParamUtilsSuite, 3}, {kAEGPKeyframeSuite, 4},
            {kPFWorldTransformSuite, 1},  {kAEGPLayerSuite, 11}};
        for (const auto& [name, version] : held)
            while (host.ledger().holds(ledgerKey::suite(name, version))) basic->ReleaseSuite(name, version);
    }
};

// A 32 x 32 text layer of two preset outlines with one mask, a closed triangle.
inline std::shared_ptr<Layer> smallLayer() {
    auto layer = std::make_shared<Layer>();
    layer->kind = LayerKind::Text;
    layer->width = layer->height = 32;
    layer->masks = parseSvgPath("M 1 1 L 10 1 L 10 10 Z");
    layer->presetOutlines = parseSvgPath("M 2 2 L 8 2 L 8 8 Z M 12 12 L 20 12 L 20 20 Z");
    return layer;
}

// A host in the middle of a render of the small layer, on four iteration threads.
class RenderingHost : public ::testing::Test {
protected:
    void SetUp() override {
        host.setLayer(smallLayer());
        host.setIterationThreads(4);
        in = host.makeInData();
        suites.basic = in.pica_basicP;
        host.startCommand(PF_Cmd_RENDER);
    }
    void endCommand() {
        suites.releaseAll(host);
        host.endCommand("test");
    }

    HostServices host;
    PF_InData in{};
    Suites suites{};
};

inline bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

// A test's name from a case name: letters and digits kept, the rest "_".
inline std::string caseName(const char* name) {
    std::string n;
    for (const char* c = name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

}  // namespace emulator::testing

// cairoContext against the emulator's host, with the render's suite handler.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "drawing_support.h"
#include "emulator/host_services.h"
#include "raster/cairo_context.h"
#include "support/clean_host.h"

namespace effect::testing {

class CairoContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = host.makeInData();
        suites.emplace(in.pica_basicP);
    }
    // Everything released once the context and the render's suite handler are gone.
    void expectAllReleased() {
        suites.reset();
        emulator::testing::expectCleanHost(host);
    }
    void TearDown() override { expectAllReleased(); }

    int calls(const std::string& function) { return static_cast<int>(host.callLog().calls(function).size()); }

    emulator::HostServices host;
    PF_InData in{};
    std::optional<AEGP_SuiteHandler> suites;
};

}  // namespace effect::testing

// Every test that drives a host ends with nothing still held and no rule broken.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/host_services.h"

namespace emulator::testing {

inline std::string listed(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

inline void expectCleanHost(HostServices& host) {
    EXPECT_TRUE(host.ledger().outstanding().empty()) << "still held:" << listed(host.ledger().outstanding());
    EXPECT_TRUE(host.violations().empty()) << "violations:" << listed(host.violations());
}

}  // namespace emulator::testing

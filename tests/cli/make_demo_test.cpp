// `make demo` builds only what the demo needs, the module and the command,
// so that it is quick on a laptop; `make test` builds the rest.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/shell_output.h"

namespace cli::testing {
namespace {

std::string dryRun(const std::string& target) {
    const std::string command = "make -n -C " + std::string(KNOTWISP_SOURCE_DIR) + " " + target +
                                " BUILD_DIR=/nonexistent/knotwisp-build 2>&1";
    return shellOutput(command);
}

TEST(MakeDemo, BuildsOnlyTheModuleAndTheCommand) {
    const std::string demo = dryRun("demo");
    std::istringstream lines(demo);
    int builds = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("cmake --build") == std::string::npos) continue;
        ++builds;
        EXPECT_NE(line.find("--target knotwisp knotwisp-effect"), std::string::npos) << line;
    }
    EXPECT_EQ(builds, 1) << demo;
    EXPECT_NE(demo.find("/nonexistent/knotwisp-build/bin/knotwisp render"), std::string::npos) << demo;

    const std::string test = dryRun("test");
    EXPECT_NE(test.find("cmake --build /nonexistent/knotwisp-build -j"), std::string::npos) << test;
    EXPECT_EQ(test.find("--target"), std::string::npos) << "make test builds everything: " << test;
}

}  // namespace
}  // namespace cli::testing

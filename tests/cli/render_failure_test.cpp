// An effect that fails its renders: exit status 1, the host's error named, no frame left.
#include <gtest/gtest.h>

#include "command_run.h"
#include "temp_folder.h"

namespace {

using namespace cli::testing;

TEST(RenderFailure, AFailingEffectEndsTheRenderWithStatusOne) {
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        TempFolder folder, capture;
        writeFile(folder.file("scene.json"),
                  R"({"name": "fails", "width": 32, "height": 32, "frames": [0, 5], "layer": {"type": "solid"}})");
        const CommandResult r = runCommand(
            {"render", "scene.json", "-o", "out", "--jobs", jobs, "--plugin", KNOTWISP_FAILING_MODULE_PATH},
            folder.file(""), capture.file("run"));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("PF_Err_OUT_OF_MEMORY (4)"), std::string::npos) << r.err;
        EXPECT_TRUE(!std::filesystem::exists(folder.file("out")) || std::filesystem::is_empty(folder.file("out")));
    }
}

}  // namespace

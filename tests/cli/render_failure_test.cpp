// A render that fails ends with one message and the exit status that says what
// failed, the same whether the frames render in one worker or in several, and
// leaves no frame behind.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

#include "command_run.h"
#include "temp_folder.h"

namespace cli::testing {
namespace {


struct FailureCase {
    const char* name;
    std::string scene;
    std::vector<std::string> args;  // after "render scene.json -o out --jobs N"
    rlim_t addressSpace;            // the command's limit, or RLIM_INFINITY
    int status;
    std::string problem;  // after "scene.json: frame N: "
};

const FailureCase failureCases[] = {
    {"EffectFails", R"({"name": "fails", "width": 32, "height": 32, "frames": [0, 5], "layer": {"type": "solid"}})",
     {"--plugin", KNOTWISP_FAILING_MODULE_PATH}, RLIM_INFINITY, 1,
     "the effect failed to render: PF_Err_OUT_OF_MEMORY (4)"},
    // The host's worlds for a frame (256 MB each) do not fit under the limit.
    {"MemoryRunsOut", R"({"width": 8192, "height": 8192, "frames": [0, 1], "layer": {"type": "solid"}})",
     {"--memory", "1T"}, 700ull << 20, 1, "memory ran out"},
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class RenderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RenderFailure, OneStatusWhateverTheWorkers) {
    const FailureCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (c.addressSpace != RLIM_INFINITY) GTEST_SKIP() << "a sanitizer needs more address space than any limit";
#endif
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        TempFolder folder, capture;
        writeFile(folder.file("scene.json"), c.scene);
        std::vector<std::string> args{"render", "scene.json", "-o", "out", "--jobs", jobs};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const rlim_t limit = c.addressSpace;
        const CommandResult r = finishCommand(startCommand(args, folder.file(""), capture.file("run"), [limit] {
                                                  const struct rlimit l {limit, limit};
                                                  setrlimit(RLIMIT_AS, &l);
                                              }),
                                              capture.file("run"));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.rfind("scene.json: frame ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message, printed: " << r.err;
        EXPECT_TRUE(!std::filesystem::exists(folder.file("out")) || std::filesystem::is_empty(folder.file("out")));
    }
}

INSTANTIATE_TEST_SUITE_P(Render, RenderFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli::testing

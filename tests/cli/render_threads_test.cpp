// --threads sets the host's iteration threads per worker; the frames are the
// same bytes for every number of threads and workers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_run.h"
#include "temp_folder.h"

namespace cli::testing {
namespace {

// Built from the source folder, since the command runs in a temporary one.
const std::string demoPath = std::string(KNOTWISP_SOURCE_DIR) + "/examples/demo.json";

TEST(RenderThreads, FramesAreTheSameForEveryThreadAndWorkerCount) {
    struct Case {
        // Doubles as the output folder, so names must differ to keep the runs apart.
        const char* name;
        std::vector<std::string> options;
    };
    // The single-threaded run comes first because the later ones are compared with it. The last
    // case has 2 x 3 = 6 threads for four frames.
    const Case cases[] = {
        {"one thread", {"--jobs", "1", "--threads", "1"}},
        {"default threads", {"--jobs", "1"}},
        {"five threads", {"--jobs", "1", "--threads", "5"}},
        {"two workers of three threads", {"--jobs", "2", "--threads", "3"}},
    };
    TempFolder folder, capture;
    std::vector<std::string> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"render", demoPath, "--frames", "20-23", "-q", "-o", c.name};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandResult r = runCommand(args, folder.file(""), capture.file("run"));
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> frames;
        for (const char* name : {"demo_0020.png", "demo_0021.png", "demo_0022.png", "demo_0023.png"})
            frames.push_back(readFile(folder.file(std::string(c.name) + "/" + name)));
        // The first case becomes the reference and is then compared with itself, which checks only
        // that its frames hold data.
        if (first.empty()) first = frames;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Two empty strings would match, so emptiness is ruled out before comparing.
            ASSERT_FALSE(frames[i].empty()) << "frame " << 20 + i;
            EXPECT_EQ(first[i], frames[i]) << "frame " << 20 + i;
        }
    }
}

// 0 is refused as bad input, with status 2, and not taken as a request for the default, which
// comes from leaving the option out.
TEST(RenderThreads, RefusesAThreadCountOutOfRange) {
    TempFolder folder, capture;
    const CommandResult r = runCommand({"render", demoPath, "--threads", "0", "-o", "out"}, folder.file(""),
                                       capture.file("run"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--threads"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace cli::testing

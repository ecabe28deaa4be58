// A frame that takes long (a stand-in effect spends 15 seconds on every frame
// from 100 on): a signal stops the render at once, even in the middle of it,
// progress shows the render is alive, and a worker the system kills is named
// as what it most likely was, memory running out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "cli/command_run.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string slowScene = R"({"name": "slow", "width": 32, "height": 32, "frames": [98, 101],
  "layer": {"type": "solid", "color": "#336699"}})";

std::vector<std::string> slowRender(const std::string& frames, const std::string& jobs) {
    return {"render", "scene.json", "-o", "out", "--frames", frames, "--jobs", jobs, "--plugin",
            KNOTWISP_SLOW_MODULE_PATH};
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until `done` holds, for at most ten seconds.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

bool hasLoadedTheSlowModule(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string module = fs::path(KNOTWISP_SLOW_MODULE_PATH).filename().string();
    for (std::string line; std::getline(maps, line);)
        if (line.find(module) != std::string::npos) return true;
    return false;
}

// The worker rendering for the command `command`, once it has its frame or is
// about to: a worker loads the module with its job, and takes its first frame
// as soon as it has.
int workerOf(pid_t command) {
    int worker = 0;
    waitFor([&] {
        const auto children = childrenOf(command);
        worker = children.empty() ? 0 : children.front();
        return worker != 0 && hasLoadedTheSlowModule(worker);
    });
    return worker;
}

struct InterruptCase {
    const char* name;
    int signal;
    std::string frames;
    std::size_t quickFrames;  // written before the long frame starts
    std::string told;         // what the command says was done
};

const InterruptCase interruptCases[] = {
    {"TermInTheOnlyFrame", SIGTERM, "100", 0, "0 of 1 frames complete"},
    {"IntAfterTwoFrames", SIGINT, "98-101", 2, "2 of 4 frames complete"},
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class LongFrameInterrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(LongFrameInterrupt, StopsAtOnceAndWritesNoPartialFrame) {
    const InterruptCase& c = GetParam();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), slowScene);
    Started command(slowRender(c.frames, "1"), folder.file(""), capture.file("run"));

    ASSERT_TRUE(waitFor([&] { return entries(folder.file("out")).size() >= c.quickFrames; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well into the long frame
    const auto signalled = Clock::now();
    kill(command.pid(), c.signal);
    const CommandResult r = command.finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();

    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    EXPECT_LT(seconds, 5) << "the command waited for the frame to end";
    EXPECT_NE(r.err.find("interrupted: " + c.told), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(processesLeftBehind(), std::vector<int>{}) << "a worker outlived the command";
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.quickFrames; ++i) expected.push_back("slow_00" + std::to_string(98 + i) + ".png");
    EXPECT_EQ(entries(folder.file("out")), expected);
}

INSTANTIATE_TEST_SUITE_P(Render, LongFrameInterrupt, ::testing::ValuesIn(interruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LongFrame, ProgressShowsTheRenderIsAlive) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), slowScene);
    auto args = slowRender("100", "1");
    args.push_back("--progress");
    Started command(args, folder.file(""), capture.file("run"));
    // Lines come once a second: three of them, each different from the one before.
    std::vector<std::string> lines;
    waitFor([&] {
        std::istringstream err(readFile(capture.file("run.err")));
        lines.clear();
        for (std::string line; std::getline(err, line);) lines.push_back(line);
        return lines.size() >= 3;
    });
    kill(command.pid(), SIGTERM);
    command.finish();

    ASSERT_GE(lines.size(), 3u) << "no progress while the frame was rendering";
    for (std::size_t i = 1; i < 3; ++i) EXPECT_NE(lines[i], lines[i - 1]) << "the progress looks hung";
    EXPECT_EQ(lines[0].rfind("0/1 frames", 0), 0u) << lines[0];
}

TEST(LongFrame, AWorkerKilledByTheSystemIsSaidToHaveRunOutOfMemory) {
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        TempFolder folder, capture;
        writeFile(folder.file("scene.json"), slowScene);
        Started command(slowRender("100-101", jobs), folder.file(""), capture.file("run"));
        const int worker = workerOf(command.pid());
        ASSERT_NE(worker, 0) << "no worker started";
        kill(worker, SIGKILL);  // as the system's out-of-memory killer does
        const CommandResult r = command.finish();

        EXPECT_EQ(r.status, 1) << r.err;
        // Killed as it renders its frame or just before it takes it.
        EXPECT_NE(r.err.find("a worker process was killed (SIGKILL) while "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message, printed: " << r.err;
        EXPECT_EQ(entries(folder.file("out")), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace cli::testing

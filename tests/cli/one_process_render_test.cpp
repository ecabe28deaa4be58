// A render of one frame is made in the command itself: it starts no worker,
// writes the bytes the workers write, and a signal in any phase of it ends it
// at once with 130 or 143, leaving no partial frame. A sequence keeps its
// workers, even one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "cli/command_run.h"
#include "cli/same_frames.h"
#include "cli/temp_folder.h"
#include "platform/owned_fd.h"
#include "platform/temporary_name.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string oneProcessDemo = std::string(KNOTWISP_SOURCE_DIR) + "/examples/demo.json";

// Polls `done` for up to ten seconds.
bool waitUpToTenSeconds(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

std::vector<std::string> entriesOf(const std::string& dir) {
    return fs::exists(dir) ? sortedEntries(dir) : std::vector<std::string>{};
}

// --- which renders start workers -------------------------------------------

struct WorkerCase {
    const char* name;
    bool oneFrameScene;  // a scene of one frame, else the demo
    std::vector<std::string> options;
    std::size_t frames;
    bool workers;  // whether worker processes should render them
};

const WorkerCase workerCases[] = {
    {"OneFrameOfASequence", false, {"--frames", "12"}, 1, false},
    {"ASceneOfOneFrame", true, {}, 1, false},
    {"OneFrameThoughFourJobsAreAllowed", false, {"--frames", "12", "--jobs", "4"}, 1, false},
    {"OneFrameAndJobsOne", false, {"--frames", "12", "--jobs", "1"}, 1, false},
    // The stand-in is the one the command starts: its starts are counted.
    {"ASequenceOnOneJob", false, {"--frames", "12-14", "--jobs", "1"}, 3, true},
    {"TwoJobs", false, {"--frames", "12-13", "--jobs", "2"}, 2, true},
};

void PrintTo(const WorkerCase& c, std::ostream* out) { *out << c.name; }

class OneProcessWorkers : public ::testing::TestWithParam<WorkerCase> {};

// The command copied into a folder of its own, beside a knotwisp-worker that
// notes each start of it and then runs the real worker.
TEST_P(OneProcessWorkers, StartsWorkersOnlyForASequence) {
    const WorkerCase& c = GetParam();
    TempFolder folder;
    fs::copy_file(KNOTWISP_COMMAND_PATH, folder.file("knotwisp"));
    const std::string realWorker = (fs::path(KNOTWISP_COMMAND_PATH).parent_path() / "knotwisp-worker").string();
    ASSERT_TRUE(fs::exists(realWorker));
    writeFile(folder.file("knotwisp-worker"),
              "#!/bin/sh\necho $$ >> '" + folder.file("starts") + "'\nexec '" + realWorker + "' \"$@\"\n");
    ASSERT_EQ(::chmod(folder.file("knotwisp-worker").c_str(), 0755), 0);
    std::string scene = oneProcessDemo;
    if (c.oneFrameScene) {
        scene = folder.file("single.json");
        writeFile(scene, R"({"name": "single", "width": 64, "height": 48, "frames": [0, 0],
          "layer": {"type": "shape", "masks": [{"path": "M 4 4 C 20 0 40 0 60 40"}]}})");
    }
    std::string line = "cd '" + folder.file("") + "' && ./knotwisp render '" + scene + "' -o out --plugin '" +
                       KNOTWISP_MODULE_PATH + "'";
    for (const std::string& option : c.options) line += " " + option;
    line += " > run.out 2> run.err";
    ASSERT_EQ(std::system(line.c_str()), 0) << readFile(folder.file("run.err"));

    EXPECT_EQ(sortedEntries(folder.file("out")).size(), c.frames);
    const std::string starts = readFile(folder.file("starts"));
    if (c.workers) {
        EXPECT_FALSE(starts.empty()) << "the stand-in worker was never started";
    } else {
        EXPECT_EQ(starts, "") << "a worker was started";
        EXPECT_NE(readFile(folder.file("run.out")).find("(1 process)"), std::string::npos)
            << readFile(folder.file("run.out"));
    }
}

INSTANTIATE_TEST_SUITE_P(Render, OneProcessWorkers, ::testing::ValuesIn(workerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the same bytes --------------------------------------------------------

// Frames made in the command, one render each, are those its workers make, in
// every file a frame can be.
TEST(OneProcessFrames, AreTheBytesWorkersWrite) {
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"8-bit PNG", {}},
        {"16-bit PNG", {"--depth", "16"}},
        {"EXR", {"--depth", "32"}},
        {"transparent", {"--transparent"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder, capture;
        auto args = [&](const char* frames, const char* jobs, const char* out) {
            std::vector<std::string> a{"render", oneProcessDemo, "--frames", frames, "--jobs", jobs, "-o", out};
            a.insert(a.end(), c.options.begin(), c.options.end());
            return a;
        };
        for (const char* frame : {"20", "21", "22"}) {
            const CommandResult one = runCommand(args(frame, "1", "one"), folder.file(""), capture.file("one"));
            ASSERT_EQ(one.status, 0) << one.err;
            EXPECT_NE(one.out.find("(1 process)"), std::string::npos) << one.out;
        }
        const CommandResult workers = runCommand(args("20-22", "3", "workers"), folder.file(""), capture.file("workers"));
        ASSERT_EQ(workers.status, 0) << workers.err;
        EXPECT_NE(workers.out.find("(3 worker processes)"), std::string::npos) << workers.out;
        EXPECT_EQ(sortedEntries(folder.file("one")).size(), 3u);
        EXPECT_TRUE(sameFrames(folder.file("workers"), folder.file("one")));
    }
}

// --- signals in every phase ------------------------------------------------

const std::string slowFramesScene = R"({"name": "slow", "width": 32, "height": 32, "frames": [98, 101],
  "layer": {"type": "solid", "color": "#336699"}})";

bool slowModuleIsLoaded(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string module = fs::path(KNOTWISP_SLOW_MODULE_PATH).filename().string();
    for (std::string line; std::getline(maps, line);)
        if (line.find(module) != std::string::npos) return true;
    return false;
}

// The name the command with `pid` writes `path` under until it is complete.
std::string temporaryPathOf(const std::string& path, pid_t pid) {
    const std::string mine = platform::temporaryPath(path), suffix = "-" + std::to_string(::getpid());
    return mine.substr(0, mine.size() - suffix.size()) + "-" + std::to_string(pid);
}

enum class Phase {
    Loading,    // the module's set-up takes 15 seconds
    Rendering,  // the frame takes 15 seconds
    Writing,    // the frame's file is a pipe this test stops reading
};

struct PhaseCase {
    const char* name;
    Phase phase;
    int signal;
};

const PhaseCase phaseCases[] = {
    {"TermWhileTheModuleLoads", Phase::Loading, SIGTERM},
    {"IntWhileTheModuleLoads", Phase::Loading, SIGINT},
    {"TermMidFrame", Phase::Rendering, SIGTERM},
    {"IntMidFrame", Phase::Rendering, SIGINT},
    {"TermMidWrite", Phase::Writing, SIGTERM},
    {"IntMidWrite", Phase::Writing, SIGINT},
};

void PrintTo(const PhaseCase& c, std::ostream* out) { *out << c.name; }

class OneProcessSignals : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(OneProcessSignals, EndTheRenderAtOnceWithNoPartialFrame) {
    const PhaseCase& c = GetParam();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), slowFramesScene);
    std::vector<std::string> args;
    if (c.phase == Phase::Writing)
        args = {"render", oneProcessDemo, "-o", "out", "--frames", "20"};
    else
        args = {"render", "scene.json", "-o", "out", "--frames", c.phase == Phase::Loading ? "98" : "100",
                "--plugin", KNOTWISP_SLOW_MODULE_PATH};
    if (c.phase == Phase::Loading) ::setenv("KNOTWISP_SLOW_SETUP", "1", 1);
    fs::create_directories(folder.file("out"));
    Started command(args, folder.file(""), capture.file("run"));
    ::unsetenv("KNOTWISP_SLOW_SETUP");

    platform::OwnedFd reading;  // open until the command has ended: it writes to no pipe without a reader
    if (c.phase == Phase::Writing) {
        // The frame's temporary file is a pipe with room for a page: the
        // command starts writing its PNG and then waits, mid-file.
        const std::string temporary = temporaryPathOf(folder.file("out/demo_0020.png"), command.pid());
        ASSERT_EQ(::mkfifo(temporary.c_str(), 0644), 0);
        reading.reset(::open(temporary.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(reading);
        ::fcntl(reading.get(), F_SETPIPE_SZ, 4096);
        char signature[8] = {};
        ASSERT_TRUE(waitUpToTenSeconds([&] { return ::read(reading.get(), signature, sizeof signature) == sizeof signature; }))
            << "the command never wrote its frame";
        ASSERT_EQ(std::string(signature + 1, 3), "PNG");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pipe is full
    } else {
        ASSERT_TRUE(waitUpToTenSeconds([&] { return slowModuleIsLoaded(command.pid()); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the long part
    }
    const auto signalled = Clock::now();
    ::kill(command.pid(), c.signal);
    const CommandResult r = command.finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();

    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    EXPECT_LT(seconds, 5) << "the command waited for the phase to end";
    EXPECT_NE(r.err.find("interrupted: 0 of 1 frames complete"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(entriesOf(folder.file("out")), std::vector<std::string>{}) << "a partial frame was left";
    EXPECT_EQ(processesLeftBehind(), std::vector<int>{}) << "a process outlived the command";
}

INSTANTIATE_TEST_SUITE_P(Render, OneProcessSignals, ::testing::ValuesIn(phaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli::testing

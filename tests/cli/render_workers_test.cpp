// Parallel renders: worker processes give the same frames as one process, and
// an interrupted render stops its workers and leaves only complete frames.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "cli/command_run.h"
#include "cli/same_frames.h"
#include "scene/demo_scene.h"
#include "frames/frame_renderer.h"
#include "frames/render_job.h"
#include "support/image_reader.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

// Runs the command as a child process in temporary folders and judges it by its exit status, its
// captured output, the files it writes and the processes still alive afterwards. The equality
// tests render the same frames by two routes, compare the sorted file names first and then the
// bytes of each file. The tests about leftover workers make this process adopt orphans before the
// command starts, then expect its list of children to be empty once the command has ended. That
// order matters: an orphan made before the adoption is set up would go unseen.
const std::string demoPath = std::string(KNOTWISP_SOURCE_DIR) + "/examples/demo.json";

TEST(RenderDemo, BuiltInSceneIsTheExampleFile) { EXPECT_EQ(scene::demoSceneText(), readFile(demoPath)); }

TEST(RenderWorkers, FourWorkersWriteTheSameBytesAsOneProcess) {
    TempFolder folder, capture;
    const auto one = runCommand({"render", demoPath, "--frames", "10-17", "--jobs", "1", "-o", "one"}, folder.file(""),
                                capture.file("one"));
    const auto four = runCommand({"render", demoPath, "--frames", "10-17", "--jobs", "4", "-o", "four"},
                                 folder.file(""), capture.file("four"));
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_NE(four.out.find("8 frames in "), std::string::npos) << four.out;
    EXPECT_NE(four.out.find("(4 worker processes) \u2192 four/"), std::string::npos) << four.out;
    EXPECT_NE(one.out.find("(1 process)"), std::string::npos) << one.out;

    const auto names = sortedEntries(folder.file("one"));
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names.front(), "demo_0010.png");
    EXPECT_TRUE(sameFrames(folder.file("one"), folder.file("four")));
}

// A worker takes its frames' memory from a heap faulted in ahead and reused
// frame after frame; its frames are the bytes a plain renderer in this process
// writes, at every depth a frame file keeps.
TEST(RenderWorkers, WorkerWritesWhatAPlainRendererWrites) {
    for (const int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        TempFolder folder, capture;
        const auto r = runCommand({"render", demoPath, "--frames", "20-22", "--jobs", "1", "--depth",
                                   std::to_string(depth), "-o", "worker"},
                                  folder.file(""), capture.file("run"));
        ASSERT_EQ(r.status, 0) << r.err;

        fs::create_directories(folder.file("plain"));
        frames::RenderJob job = frames::jobForScene(demoPath, depth, folder.file("plain"), KNOTWISP_MODULE_PATH);
        job.fileType = frames::frameFileType(depth, "");
        frames::FrameRenderer plain(job);
        for (long frame = 20; frame <= 22; ++frame) plain.render(frame);

        const auto names = sortedEntries(folder.file("worker"));
        ASSERT_EQ(names.size(), 3u);
        EXPECT_TRUE(sameFrames(folder.file("worker"), folder.file("plain")));
    }
}

// Without knotwisp-worker beside it, the command starts itself in its worker
// mode instead, and writes the same frames.
TEST(RenderWorkers, CommandAloneIsItsOwnWorker) {
    TempFolder folder, capture;
    fs::copy_file(KNOTWISP_COMMAND_PATH, folder.file("knotwisp"));
    ASSERT_FALSE(fs::exists(folder.file("knotwisp-worker")));
    const std::string alone = "cd '" + folder.file("") + "' && ./knotwisp render '" + demoPath +
                              "' --frames 3-4 --jobs 2 -q -o alone --plugin '" + KNOTWISP_MODULE_PATH + "'";
    ASSERT_EQ(std::system(alone.c_str()), 0);
    const auto r = runCommand({"render", demoPath, "--frames", "3-4", "--jobs", "2", "-o", "beside"}, folder.file(""),
                              capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto names = sortedEntries(folder.file("beside"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(sameFrames(folder.file("beside"), folder.file("alone")));
}

// The workers start while the command still checks the scene: a scene it then
// refuses stops them, and none outlives the command.
TEST(RenderWorkers, RefusedSceneLeavesNoWorkerBehind) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), R"({"width": 64, "height": 48, "frames": [0, 9],
      "layer": {"type": "shape", "masks": [{"path": "M 4 4 C 20 0 40 0 60 4"}]}, "effect": {"Vertices > Size": 250}})");
    const CommandResult r =
        runCommand({"render", "scene.json", "--jobs", "3", "-o", "out"}, folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message, printed: " << r.err;
    EXPECT_FALSE(fs::exists(folder.file("out")));
    EXPECT_EQ(processesLeftBehind(), std::vector<int>{}) << "workers outlived the command";
}

// The first workers start before the scene is even read: a scene that cannot
// be read, or that leaves no frame to render, ends them too, and those beyond
// the frames end before the render.
TEST(RenderWorkers, FirstWorkersEndWithARenderThatNeverNeedsThem) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Case {
        const char* scene;  // written to scene.json unless null
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {nullptr, {"render", "missing.json", "-o", "out"}, 2},
        {"{\"width\": 64,", {"render", "scene.json", "-o", "out"}, 2},
        {"{\"width\": 64,", {"render", "scene.json", "--jobs", "3", "-o", "out"}, 2},
        {R"({"width": 64, "height": 48, "frames": [0, 1], "layer": {"type": "shape", "masks": [{"path": "M 4 4 L 60 40"}]}})",
         {"render", "scene.json", "--shard", "5/6", "-q", "-o", "out"}, 0},
        {R"({"width": 64, "height": 48, "frames": [0, 1], "layer": {"type": "shape", "masks": [{"path": "M 4 4 L 60 40"}]}})",
         {"render", "scene.json", "--jobs", "4", "-q", "-o", "out"}, 0},
    };
    for (const Case& c : cases) {
        TempFolder folder, capture;
        if (c.scene) writeFile(folder.file("scene.json"), c.scene);
        const CommandResult r = runCommand(c.args, folder.file(""), capture.file("run"));
        EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.err;
        EXPECT_EQ(processesLeftBehind(), std::vector<int>{}) << c.args[1] << ": a worker outlived the command";
        if (c.status == 0 && std::find(c.args.begin(), c.args.end(), "--jobs") != c.args.end()) {
            EXPECT_EQ(sortedEntries(folder.file("out")), (std::vector<std::string>{"scene_0000.png", "scene_0001.png"}));
        }
    }
}

TEST(RenderWorkers, InterruptStopsWorkersAndKeepsOnlyCompleteFrames) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempFolder folder, capture;
    writeFile(folder.file("long.json"), R"({"width": 1280, "height": 720, "frames": [0, 2999],
      "layer": {"type": "text", "text": {"string": "Interrupted", "font": "DejaVu Sans", "size": 180}},
      "effect": {"Original Path > Enable": true}})");
    const pid_t pid = startCommand({"render", "long.json", "--jobs", "3", "-o", "out"}, folder.file(""), capture.file("run"));

    // Interrupt once some frames are out and others are surely in progress.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t written = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        written = fs::exists(folder.file("out")) ? sortedEntries(folder.file("out")).size() : 0;
        if (written >= 4) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(written, 4u) << "the render did not get going";
    kill(pid, SIGINT);
    const CommandResult r = finishCommand(pid, capture.file("run"));

    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    EXPECT_EQ(processesLeftBehind(), std::vector<int>{}) << "workers outlived the command";

    const auto names = sortedEntries(folder.file("out"));
    EXPECT_LT(names.size(), 3000u);
    const std::regex finalName("long_[0-9]{4}\\.png");
    for (const auto& name : names) {
        EXPECT_TRUE(std::regex_match(name, finalName)) << "left behind: " << name;
        const RgbaImage image = readPng(folder.file("out/" + name));
        EXPECT_EQ(image.width, 1280) << name;
        EXPECT_EQ(image.height, 720) << name;
    }
}

}  // namespace
}  // namespace cli::testing

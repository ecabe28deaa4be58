// The frame thread of a render made in the command: its frames are reported
// in order as they are written, what loading or a frame throws reaches the
// caller, and an end after the last frame waits for the thread.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cli/same_frames.h"
#include "cli/temp_folder.h"
#include "frames/frame_thread.h"
#include "frames/renderer_loading.h"
#include "platform/input_error.h"

namespace cli::testing {
namespace {

const std::string frameThreadDemo = std::string(KNOTWISP_SOURCE_DIR) + "/examples/demo.json";

frames::RenderJob jobIn(const std::string& scenePath, const std::string& outDir, const std::string& module) {
    frames::RenderJob job = frames::jobForScene(scenePath, 0, outDir, module);
    job.fileType = frames::frameFileType(job.scene().depth, "");
    job.iterationThreads = 2;
    return job;
}

const auto notStopped = [] { return false; };

TEST(FrameThread, ReportsEachFrameInOrderOnceWritten) {
    TempFolder folder;
    const frames::RenderJob job = jobIn(frameThreadDemo, folder.file(""), KNOTWISP_MODULE_PATH);
    frames::FrameThread thread([&] { return frames::loadRenderer(job, job.scene()); });
    ASSERT_TRUE(thread.waitLoaded(notStopped));
    std::vector<long> done;
    std::vector<std::size_t> filesWhenDone;
    thread.render(
        {7, 3, 5},
        [&](long frame) {
            done.push_back(frame);
            filesWhenDone.push_back(sortedEntries(folder.file("")).size());
        },
        notStopped, [] {});
    thread.end(0);
    EXPECT_EQ(done, (std::vector<long>{7, 3, 5}));
    EXPECT_EQ(filesWhenDone, (std::vector<std::size_t>{1, 2, 3})) << "a frame was reported before it was written";
    EXPECT_EQ(sortedEntries(folder.file("")),
              (std::vector<std::string>{"demo_0003.png", "demo_0005.png", "demo_0007.png"}));
}

TEST(FrameThread, WhatLoadingThrowsReachesTheCaller) {
    frames::FrameThread thread([]() -> std::unique_ptr<frames::FrameRenderer> {
        throw platform::InputError("scene.json: effect: no such setting");
    });
    EXPECT_THROW(thread.waitLoaded(notStopped), platform::InputError);
}

TEST(FrameThread, AFailedFrameEndsTheRenderWithItsError) {
    TempFolder folder;
    writeFile(folder.file("scene.json"), R"({"name": "fails", "width": 16, "height": 16, "frames": [0, 5],
      "layer": {"type": "solid"}})");
    const frames::RenderJob job = jobIn(folder.file("scene.json"), folder.file(""), KNOTWISP_FAILING_MODULE_PATH);
    frames::FrameThread thread([&] { return frames::loadRenderer(job, job.scene()); });
    ASSERT_TRUE(thread.waitLoaded(notStopped));
    std::vector<long> done;
    EXPECT_THROW(thread.render({0, 1, 2}, [&](long frame) { done.push_back(frame); }, notStopped, [] {}),
                 platform::RenderFailure);
    EXPECT_EQ(done, std::vector<long>{});
    EXPECT_EQ(sortedEntries(folder.file("")), std::vector<std::string>{"scene.json"});
}

}  // namespace
}  // namespace cli::testing

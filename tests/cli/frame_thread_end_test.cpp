// A frame thread ended in the middle of its work, which nothing can stop:
// the process ends with the status asked for, and the file the thread was
// writing goes with it. An interrupt does not wait for a long frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "frames/frame_thread.h"
#include "frames/renderer_loading.h"
#include "platform/render_interrupt.h"
#include "platform/unfinished_file.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

// A load that makes `path` as its unfinished file and then takes its time.
frames::FrameThread::Load writingForever(const std::string& path) {
    return [path]() -> std::unique_ptr<frames::FrameRenderer> {
        const platform::UnfinishedFile unfinished(path);
        writeFile(path, "half a frame");
        std::this_thread::sleep_for(std::chrono::seconds(30));
        return nullptr;
    };
}

void endMidWrite(const std::string& path, int status) {
    frames::FrameThread thread(writingForever(path));
    while (!fs::exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    thread.end(status);
}

TEST(FrameThreadEnd, MidWriteEndsTheProcessWithoutItsFile) {
    for (const int status : {130, 143}) {
        SCOPED_TRACE(status);
        TempFolder folder;
        const std::string path = folder.file(".frame.png.tmp-test");
        EXPECT_EXIT(endMidWrite(path, status), ::testing::ExitedWithCode(status), "");
        EXPECT_FALSE(fs::exists(path)) << "the unfinished file was left";
    }
}

// The slow stand-in takes 15 seconds over frame 100.
void interruptTheLongFrame(const std::string& folder) {
    writeFile(folder + "/scene.json", R"({"name": "slow", "width": 32, "height": 32, "frames": [98, 101],
      "layer": {"type": "solid"}})");
    frames::RenderJob job = frames::jobForScene(folder + "/scene.json", 0, folder, KNOTWISP_SLOW_MODULE_PATH);
    frames::FrameThread thread([&] { return frames::loadRenderer(job, job.scene()); });
    if (!thread.waitLoaded([] { return false; })) std::_Exit(1);
    int asked = 0;
    try {
        thread.render({100}, [](long) { std::_Exit(2); }, [&] { return ++asked > 3; }, [] {});
    } catch (const platform::Interrupted&) {
        thread.end(130);
    }
    std::_Exit(3);
}

TEST(FrameThreadEnd, AnInterruptEndsALongFrameAtOnce) {
    TempFolder folder;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(interruptTheLongFrame(folder.file("")), ::testing::ExitedWithCode(130), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "it waited for the frame";
}

}  // namespace
}  // namespace cli::testing

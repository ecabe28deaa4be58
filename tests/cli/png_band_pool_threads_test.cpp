// The PNG band threads: started once and kept for later frames, and shared
// safely by frames written at the same time on several threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "frames/image_writer.h"
#include "emulator/worlds/owned_world.h"
#include "temp_folder.h"

namespace cli::testing {
namespace {

using emulator::OwnedWorld;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t threadsOfThisProcess() {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory();
    return n;
}

// Many bands, some flat, some not.
OwnedWorld stripes() {
    OwnedWorld w = OwnedWorld::create(900, 700, PF_PixelFormat_ARGB32, true);
    for (int y = 0; y < w.height(); y += 3)
        for (int x = y % 200; x < w.width(); x += 7)
            w.at<PF_Pixel>(x, y) = PF_Pixel{255, static_cast<A_u_char>(x), static_cast<A_u_char>(y), 90};
    return w;
}

TEST(PngBandPool, KeepsItsThreadsFromFrameToFrame) {
    const OwnedWorld w = stripes();
    TempFolder folder;
    frames::writePng8(w.world(), folder.file("first.png"), frames::PngOptions{6, false});
    const std::size_t afterFirst = threadsOfThisProcess();
    for (int frame = 0; frame < 8; ++frame) {
        frames::writePng8(w.world(), folder.file("later.png"), frames::PngOptions{6, false});
        EXPECT_EQ(threadsOfThisProcess(), afterFirst) << "frame " << frame;
    }
}

TEST(PngBandPool, FramesWrittenAtOnceKeepTheirBytes) {
    const OwnedWorld w = stripes();
    TempFolder folder;
    frames::writePng8(w.world(), folder.file("alone.png"), frames::PngOptions{1, false});
    const std::string alone = readBytes(folder.file("alone.png"));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int frame = 0; frame < 3; ++frame)
                frames::writePng8(w.world(), folder.file("at-once-" + std::to_string(t) + ".png"),
                                  frames::PngOptions{5, false});
        });
    for (std::thread& t : writers) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(readBytes(folder.file("at-once-" + std::to_string(t) + ".png")), alone) << t;
}

}  // namespace
}  // namespace cli::testing

// The memory a frame needs: an estimate that holds what a render really
// takes, and the number of workers it leaves room for.
#include <gtest/gtest.h>

#include <tuple>

#include "cli/command_run.h"
#include "frames/clip_output.h"
#include "frames/image_writer.h"
#include "frames/memory_budget.h"
#include "cli/temp_folder.h"
#include "emulator/worlds/owned_world.h"

namespace cli::testing {
namespace {

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct PeakCase {
    const char* name;
    std::string scene;
};

// A piece of JSON without its outer braces, pasted into several scenes below. It has to be defined
// before peakCases, because globals in one file are initialized in the order they are written.
const std::string textLayer =
    R"("layer": {"type": "text", "text": {"string": "Peak", "font": "DejaVu Sans", "size": 400, "position": [40, 700]}},
       "effect": {"Original Path > Enable": true, "Vertices > Size": 100, "Handles > Caps > Size": 100})";

const PeakCase peakCases[] = {
    {"Text8", R"({"width": 2048, "height": 1024, "depth": 8, )" + textLayer + "}"},
    {"Text16", R"({"width": 2048, "height": 1024, "depth": 16, )" + textLayer + "}"},
    {"Text32", R"({"width": 2048, "height": 1024, "depth": 32, )" + textLayer + "}"},
    {"Downsampled", R"({"width": 2048, "height": 1024, "depth": 32, "downsample": [2, 2], )" + textLayer + "}"},
    {"TwoEffects", R"({"width": 2048, "height": 1024, "depth": 32, "layer": {"type": "shape", "masks": [
       {"path": "M 100 100 C 900 0 1200 1000 1900 900"}, {"path": "M 100 900 L 1900 100"}]},
       "effects": [{"Mask": 1, "Original Path > Enable": true}, {"Mask": 2, "Original Path > Enable": true}]})"},
    {"Footage", R"({"width": 2048, "height": 1024, "layer": {"type": "image", "image": "footage.png",
       "masks": [{"path": "M 100 100 C 900 0 1200 1000 1900 900"}]}, "effect": {"Mask": 1}})"},
    // Every process decodes the whole still to place it on the small layer.
    {"LargeStillOnASmallLayer", R"({"width": 256, "height": 256, "layer": {"type": "image", "image": "large.png",
       "fit": "contain", "masks": [{"path": "M 10 10 C 90 0 120 200 190 190"}]}, "effect": {"Mask": 1}})"},
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const PeakCase& c, std::ostream* out) { *out << c.name; }

class FramePeak : public ::testing::TestWithParam<PeakCase> {};

// A frame rendered by the command stays within what the estimate allows (the
// resident size counts the command and its worker alike), and the estimate is
// not so generous that it starves the default number of workers.
TEST_P(FramePeak, StaysWithinTheEstimate) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory is no measure of the render's";
#endif
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), GetParam().scene);
    for (const auto& [name, width, height] : {std::tuple{"footage.png", 2048, 1024}, std::tuple{"large.png", 4096, 4096}}) {
        if (GetParam().scene.find(name) == std::string::npos) continue;
        auto footage = emulator::OwnedWorld::create(width, height, PF_PixelFormat_ARGB32, false);
        frames::writeFrame(footage.world(), footage.format(), frames::FrameFileType::Png8, folder.file(name));
    }

    const CommandResult r = runCommand({"render", "scene.json", "--jobs", "1", "-o", "out"}, folder.file(""),
                                       capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    const scene::Scene scene = scene::loadScene(folder.file("scene.json"));
    const double estimate = static_cast<double>(frames::bytesPerFrame(scene));
    const double peak = r.peakKilobytes * 1024.0;
    EXPECT_LE(peak, estimate) << frames::memoryText(static_cast<std::uint64_t>(peak)) << " used, " << frames::memoryText(estimate)
                              << " estimated";
    EXPECT_GE(peak * 3, estimate) << frames::memoryText(static_cast<std::uint64_t>(peak)) << " used, "
                                  << frames::memoryText(estimate) << " estimated";
}

INSTANTIATE_TEST_SUITE_P(Render, FramePeak, ::testing::ValuesIn(peakCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The worlds and surfaces a worker faults in ahead of its first frame: only
// blocks small enough for its heap, the others being mapped on their own.
TEST(MemoryBudget, FrameBlocksThatTheHeapKeeps) {
    const std::uint64_t limit = 31ull << 20;
    const std::uint64_t hd = 1920ull * 1080;
    struct Case {
        const char* scene;
        std::uint64_t bytes;
    } cases[] = {
        {R"({"width": 1920, "height": 1080, "depth": 8, "layer": {"type": "shape", "masks": [{"path": "M 0 0 L 9 9"}]}})", hd * (4 * 4 + 3 * 4)},
        {R"({"width": 1920, "height": 1080, "depth": 16, "layer": {"type": "shape", "masks": [{"path": "M 0 0 L 9 9"}]}})", hd * (4 * 8 + 3 * 4)},
        {R"({"width": 1920, "height": 1080, "depth": 32, "layer": {"type": "shape", "masks": [{"path": "M 0 0 L 9 9"}]}})", hd * (3 * 4)},
        {R"({"width": 3840, "height": 2160, "depth": 32, "downsample": [2, 2], "layer": {"type": "shape", "masks": [{"path": "M 0 0 L 9 9"}]}})",
         hd * (3 * 4)},
        {R"({"width": 3840, "height": 2160, "depth": 8, "layer": {"type": "shape", "masks": [{"path": "M 0 0 L 9 9"}]}})", 0},
        {R"({"width": 1920, "height": 1080, "depth": 8, "layer": {"type": "shape", "masks": [{"path": "M 0 0 L 9 9"}]},
             "effects": [{"Mask": 1}, {"Mask": 1}]})",
         hd * (5 * 4 + 3 * 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames::frameBlockBytes(scene::parseScene(c.scene, "scene.json", ".", "scene"), limit), c.bytes) << c.scene;
}

TEST(MemoryBudget, DefaultWorkersAreAsManyAsTheMemoryHolds) {
    TempFolder folder, capture;
    // About 55 MB a frame beside the command's 48 MB: 170 MB holds two workers.
    writeFile(folder.file("scene.json"), R"({"width": 512, "height": 512, "frames": [0, 7],
      "layer": {"type": "shape", "masks": [{"path": "M 4 4 C 200 0 400 0 500 400"}]}})");
    // No --jobs, so the command picks the number itself. Eight frames would allow more than two
    // workers, but a third would need about 48 + 3 * 55 = 213 MB.
    const CommandResult r = runCommand({"render", "scene.json", "--memory", "170M", "-o", "out"}, folder.file(""),
                                       capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("8 frames in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(2 worker processes)"), std::string::npos) << r.out;
}

TEST(MemoryBudget, WorkersByCoresFramesAndMemory) {
    scene::Scene scene;
    scene.width = 1920, scene.height = 1080, scene.depth = 16;
    const std::uint64_t frame = frames::bytesPerFrame(scene);
    const std::uint64_t command = frames::bytesForRender(scene, 1) - frame;
    ASSERT_GT(command, 0u);
    EXPECT_EQ(frames::bytesForRender(scene, 3), command + 3 * frame);
    struct Case {
        long frames;
        std::uint64_t available;
        unsigned cores;
        int workers;
    } cases[] = {
        {100, command + 100 * frame, 16, 16},    // the cores
        {3, command + 100 * frame, 16, 3},       // the frames
        {100, command + 7 * frame + frame / 2, 16, 7},  // the memory, beside the command's own
        {100, command + frame - 1, 16, 1},       // always one
        {0, command + 100 * frame, 16, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames::defaultWorkers(scene, c.frames, c.available, c.cores), c.workers)
            << c.frames << " frames, " << frames::memoryText(c.available) << " free, " << c.cores << " cores";
}

TEST(MemoryBudget, ClipPartsByWorkersFramesAndMemory) {
    const struct {
        const char* format;
        std::size_t frames;
        int workers;
        std::size_t parts;
    } byWorkers[] = {
        {"mov", 48, 15, 3},   // one ProRes or H.264 part per four workers
        {"mp4", 48, 15, 3},
        {"gif", 48, 15, 7},   // one VP9 or GIF part per two
        {"webm", 48, 15, 7},
        {"webm", 48, 2, 1},   // two workers: one encoder keeps up
        {"mp4", 10, 15, 1},   // six frames at least a part
        {"mov", 30, 16, 2},   // a dozen for ProRes
        {"gif", 400, 64, frames::ClipOutput::maxParts},
    };
    for (const auto& c : byWorkers)
        EXPECT_EQ(frames::ClipOutput::defaultParts(c.format, c.frames, c.workers), c.parts)
            << c.format << ", " << c.frames << " frames, " << c.workers << " workers";

    scene::Scene scene;
    scene.width = 1920, scene.height = 1080;
    const std::uint64_t one = frames::encoderBytes(scene, "webm", 1);
    EXPECT_EQ(frames::encoderBytes(scene, "webm", 3), 3 * one);
    const struct {
        std::uint64_t available;
        std::size_t parts;
    } byMemory[] = {
        {100 * one, 7},        // all that were asked for
        {6 * one, 3},          // as many as take half of what is free
        {6 * one - 1, 2},
        {one / 4, 1},          // one at least: whether it fits is for the render to say
    };
    for (const auto& c : byMemory)
        EXPECT_EQ(frames::partsThatFit(scene, "webm", 7, c.available), c.parts) << frames::memoryText(c.available);
}

TEST(MemoryBudget, SizesAsSchedulersWriteThem) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"512M", 512ull << 20}, {"8G", 8ull << 30}, {"8gb", 8ull << 30}, {"1.5G", 3ull << 29},
        {"1T", 1ull << 40},     {"4096", 4096},     {"64K", 64ull << 10},
        {"", std::nullopt},     {"G", std::nullopt}, {"-1G", std::nullopt}, {"0", std::nullopt},
        {"8Q", std::nullopt},   {"8 G", std::nullopt}, {"1e30", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(frames::parseMemorySize(text), bytes) << '"' << text << '"';
    EXPECT_EQ(frames::memoryText(48ull << 20), "48 MB");
    EXPECT_EQ(frames::memoryText(1325400064), "1.2 GB");
}

}  // namespace
}  // namespace cli::testing

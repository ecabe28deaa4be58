// What a clip costs in memory: ffmpeg's GIF encoder holds a few frames
// however long the clip, and the memory a render may use has room for the
// encoder beside the workers, or the render is refused before it starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "frames/clip_formats.h"
#include "platform/child_process.h"

namespace cli::testing {
namespace {

// The most memory ffmpeg has held (kB), once `frames` frames of a GIF are in
// and before it hears that they were all.
long gifEncoderPeak(int frames, const std::string& output) {
    const frames::ClipInput input{160, 120, "10/1", false};
    std::vector<std::string> argv{*platform::findProgram("ffmpeg")};
    for (const std::string& a : frames::encoderArguments("gif", input, output)) argv.push_back(a);
    platform::ChildOptions options;
    options.input = true;
    platform::ChildProcess ffmpeg(argv, options);
    std::vector<unsigned char> frame(160 * 120 * 4);
    for (int f = 0; f < frames; ++f) {
        // Colours that move from frame to frame, and a transparent corner.
        for (std::size_t i = 0; i < frame.size(); i += 4) {
            const std::size_t pixel = i / 4;
            frame[i] = static_cast<unsigned char>(pixel % 160 + f);
            frame[i + 1] = static_cast<unsigned char>(pixel / 160 * 3 + f * 7);
            frame[i + 2] = static_cast<unsigned char>(f * 13);
            frame[i + 3] = pixel % 160 < 20 ? 0 : 255;
        }
        EXPECT_TRUE(ffmpeg.write(frame.data(), frame.size())) << ffmpeg.errorTail(5);
    }
    long peak = 0;
    const std::string status = readFile("/proc/" + std::to_string(ffmpeg.pid()) + "/status");
    const std::size_t at = status.find("VmHWM:");
    if (at != std::string::npos) std::sscanf(status.c_str() + at, "VmHWM: %ld", &peak);
    ffmpeg.closeInput();
    EXPECT_EQ(ffmpeg.wait(), 0) << ffmpeg.errorTail(5);
    return peak;
}

TEST(ClipMemory, TheGifEncoderHoldsAFewFramesHoweverLongTheClip) {
    TempFolder folder;
    const long short_ = gifEncoderPeak(30, folder.file("short.gif"));
    const long long_ = gifEncoderPeak(240, folder.file("long.gif"));
    ASSERT_GT(short_, 0);
    // 210 frames more are 16 MB of pixels, which a palette made of them all
    // holds twice over; a few frames are a few hundred kB.
    EXPECT_LT(long_, short_ + 8 * 1024) << "kB at 30 frames: " << short_ << ", at 240: " << long_;
}

TEST(ClipMemory, TheEncoderCountsInTheMemoryARenderMayUse) {
    TempFolder folder, capture;
    // A 1080p frame needs some 110 MB to render, ProRes some 300 MB beside it.
    writeFile(folder.file("wide.json"), R"({"name": "wide", "width": 1920, "height": 1080, "frames": [0, 0],
      "layer": {"type": "text", "text": {"string": "Wide", "size": 200, "position": [100, 600]}}})");
    const struct {
        const char* format;
        int status;
    } cases[] = {{"png", 0}, {"mov", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const CommandResult r = runCommand({"render", "wide.json", "--format", c.format, "--memory", "200M"},
                                           folder.file(""), capture.file("m"));
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("of memory to render and encode, and --memory allows 200 MB"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace cli::testing

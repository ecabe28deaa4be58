// A clip encoded in parts side by side: the parts join, without encoding
// them again, into one clip that plays whole (every frame once, in its place,
// at its time), and a join that fails leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell_output.h"
#include "platform/child_process.h"
#include "frames/clip_output.h"
#include "cli/command_run.h"
#include "platform/input_error.h"
#include "frames/render_job.h"
#include "scene/scene.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

constexpr int kWidth = 32, kHeight = 18;
constexpr long kFrames = 9;

// At 23.976 frames a second no container's ticks hold a frame exactly, so a
// join that puts the next part where a rounded length ends shows.
const char* const partsScene = R"({"name": "parts", "width": 32, "height": 18, "fps": 23.976, "frames": [0, 8],
  "layer": {"type": "shape", "masks": [{"path": "M 2 2 L 30 16"}]}, "effect": {}})";
constexpr double kFrameSeconds = 1001.0 / 24000;

// Frame f is one flat colour of its own, so a frame out of place shows.
std::vector<unsigned char> flatColour(long f) {
    // For frames 0 to 8 every channel stays within a byte: red runs from 20 to 220, green from 230
    // down to 70, blue from 60 to 140, alpha from 255 down to 135. Red would wrap from frame 10
    // on. Neighbouring frames differ by 25 in red, far more than the decoding tolerance of 2.
    const unsigned char pixel[4] = {static_cast<unsigned char>(20 + 25 * f), static_cast<unsigned char>(230 - 20 * f),
                                    static_cast<unsigned char>(60 + 10 * f), static_cast<unsigned char>(255 - 15 * f)};
    std::vector<unsigned char> rgba;
    for (int i = 0; i < kWidth * kHeight; ++i) rgba.insert(rgba.end(), pixel, pixel + 4);
    return rgba;
}


// The presentation times of a clip's frames as its decoder gives them, in seconds.
std::vector<double> frameTimes(const std::string& file) {
    std::istringstream lines(shellOutput("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 '" +
                                 file + "'"));
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) times.push_back(std::stod(line));
    return times;
}

class ClipParts : public ::testing::Test {
protected:
    void SetUp() override {
        savedPath = std::getenv("PATH");
        // Made up front because leftovers() lists this folder, and listing a missing folder
        // throws.
        std::filesystem::create_directory(folder.file("out"));
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // Encodes frames 0-8 into a clip of `parts` parts, as the workers would write them.
    void encode(const std::string& format, std::size_t parts) {
        const scene::Scene scene = scene::parseScene(partsScene, "parts.json", folder.file(""), "parts");
        frames::ClipOutput clip(format, scene, folder.file("out"), nullptr);
        std::vector<long> frames;
        for (long f = 0; f < kFrames; ++f) frames.push_back(f);
        clip.start(frames, parts);
        clip.openFramesFolder();
        for (long f : clip.renderOrder()) {
            const std::vector<unsigned char> rgba = flatColour(f);
            const std::filesystem::path file = std::filesystem::path(clip.framesDir()) /
                                               frames::frameFileName("parts", f, frames::FrameFileType::Raw8);
            writeFile(file.string(), std::string(rgba.begin(), rgba.end()));
            clip.frameDone(f);
        }
        clip.finish();
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.file("out")))
            names.push_back(e.path().filename().string());
        return names;
    }

    TempFolder folder, tools;
    std::string savedPath;
};

struct JoinCase {
    const char* format;
    bool overBlack;  // no alpha: the colour as it is over black
    int tolerance;   // the largest difference of a channel from the frame's own flat colour
    double tick;     // the container's unit of time, within which each frame is where it belongs
};

// Neighbouring frames differ by 15 levels or more in one channel at least, over black too.
const JoinCase joinCases[] = {
    {"mov", false, 2, 1.0 / 24000},  // ProRes 4444 at 10 bits
    {"webm", false, 4, 0.001},
    {"mp4", true, 6, 1.0 / 24000},  // 8 bits of limited range, a level or two lost each way
    {"gif", false, 2, 0.01},        // every frame's colour is in its own palette; alpha at or over half is opaque
};

TEST_F(ClipParts, JoinIntoOneClipThatPlaysWhole) {
    for (const JoinCase& c : joinCases)
        for (std::size_t parts : {1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(c.format) + " in " + std::to_string(parts) + " parts");
            encode(c.format, parts);
            const std::string clip = "parts." + std::string(c.format);
            EXPECT_EQ(leftovers(), std::vector<std::string>{clip});
            const std::string file = folder.file("out/" + clip);

            // Every frame once, at its own time: no gap and no repeat where two parts meet.
            const std::vector<double> times = frameTimes(file);
            ASSERT_EQ(times.size(), static_cast<std::size_t>(kFrames));
            for (long f = 0; f < kFrames; ++f)
                EXPECT_NEAR(times[f], f * kFrameSeconds, c.tick * 1.01) << "frame " << f;

            const std::string decoded = folder.file("decoded.rgba");
            const std::string decode = "ffmpeg -v error -y " + std::string(c.format == std::string("webm") ? "-c:v libvpx-vp9 " : "") +
                                       "-i '" + file + "' -fps_mode passthrough -f rawvideo -pix_fmt rgba '" + decoded + "'";
            ASSERT_EQ(std::system(decode.c_str()), 0);
            const std::string bytes = readFile(decoded);
            const std::size_t frameBytes = kWidth * kHeight * 4;
            ASSERT_EQ(bytes.size(), kFrames * frameBytes) << "nine frames";
            for (long f = 0; f < kFrames; ++f) {
                std::vector<unsigned char> want = flatColour(f);
                for (std::size_t i = 0; i < want.size(); i += 4) {
                    if (c.overBlack)
                        for (int k = 0; k < 3; ++k) want[i + k] = static_cast<unsigned char>(std::lround(want[i + k] * want[i + 3] / 255.0));
                    if (c.overBlack || c.format == std::string("gif")) want[i + 3] = 255;
                }
                int worst = 0;
                for (std::size_t i = 0; i < frameBytes; ++i)
                    worst = std::max(worst, std::abs(static_cast<unsigned char>(bytes[f * frameBytes + i]) - want[i]));
                EXPECT_LE(worst, c.tolerance) << "frame " << f;
            }
            std::filesystem::remove(file);
        }
}

TEST_F(ClipParts, AFailedJoinIsQuotedAndLeavesNothing) {
    // The encoders are the real ffmpeg; only the join fails.
    const std::optional<std::string> ffmpeg = platform::findProgram("ffmpeg");
    ASSERT_TRUE(ffmpeg);
    writeFile(tools.file("ffmpeg"), "#!/bin/sh\ncase \"$*\" in *concat*) echo 'Invalid data found' >&2; exit 1;; esac\n"
                                    "exec '" + *ffmpeg + "' \"$@\"\n");
    ASSERT_EQ(chmod(tools.file("ffmpeg").c_str(), 0755), 0);
    setenv("PATH", (tools.file("") + ":" + savedPath).c_str(), 1);
    try {
        encode("mov", 3);
        ADD_FAILURE() << "the join did not fail";
    } catch (const platform::RenderFailure& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("failed to join its parts with exit status 1"), std::string::npos) << message;
        EXPECT_NE(message.find("ffmpeg said:\nInvalid data found"), std::string::npos) << message;
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace cli::testing

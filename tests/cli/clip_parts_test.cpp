// A mov encoded in parts side by side: the parts join into one clip with every
// frame in its place, and a join that fails leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

const char* const partsScene = R"({"name": "parts", "width": 32, "height": 18, "fps": 10, "frames": [0, 8],
  "layer": {"type": "shape", "masks": [{"path": "M 2 2 L 30 16"}]}, "effect": {}})";

// Frame f is one flat colour of its own, so a frame out of place shows.
std::vector<unsigned char> flatColour(long f) {
    const unsigned char pixel[4] = {static_cast<unsigned char>(20 + 25 * f), static_cast<unsigned char>(230 - 20 * f),
                                    static_cast<unsigned char>(60 + 10 * f), static_cast<unsigned char>(255 - 15 * f)};
    std::vector<unsigned char> rgba;
    for (int i = 0; i < kWidth * kHeight; ++i) rgba.insert(rgba.end(), pixel, pixel + 4);
    return rgba;
}

class ClipParts : public ::testing::Test {
protected:
    void SetUp() override {
        savedPath = std::getenv("PATH");
        std::filesystem::create_directory(folder.file("out"));
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // Renders frames 0-8 into a mov of `parts` parts, as the workers would write them.
    void encode(std::size_t parts) {
        const scene::Scene scene = scene::parseScene(partsScene, "parts.json", folder.file(""), "parts");
        frames::ClipOutput clip("mov", scene, folder.file("out"), nullptr);
        clip.start({0, 1, 2, 3, 4, 5, 6, 7, 8}, parts);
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

TEST_F(ClipParts, JoinIntoOneClipInFrameOrder) {
    for (std::size_t parts : {1, 2, 3, 4}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        encode(parts);
        EXPECT_EQ(leftovers(), std::vector<std::string>{"parts.mov"});
        const std::string decoded = folder.file("decoded.rgba");
        const std::string decode =
            "ffmpeg -v error -y -i '" + folder.file("out/parts.mov") + "' -f rawvideo -pix_fmt rgba '" + decoded + "'";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        const std::string bytes = readFile(decoded);
        const std::size_t frameBytes = kWidth * kHeight * 4;
        ASSERT_EQ(bytes.size(), 9 * frameBytes) << "nine frames";
        for (long f = 0; f < 9; ++f) {
            const std::vector<unsigned char> want = flatColour(f);
            int worst = 0;
            for (std::size_t i = 0; i < frameBytes; ++i)
                worst = std::max(worst, std::abs(static_cast<unsigned char>(bytes[f * frameBytes + i]) - want[i]));
            EXPECT_LE(worst, 2) << "frame " << f;  // ProRes 4444 at 10 bits, a flat colour
        }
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
        encode(3);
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

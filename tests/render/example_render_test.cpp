// Every example scene renders, and chosen frames match the expected images.
// KNOTWISP_UPDATE_REFERENCES=1 rewrites the expected images from this build
// (each rewritten case reports itself as skipped, so no run passes silently).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../cli/command_run.h"
#include "../cli/temp_folder.h"
#include "cli/image_reader.h"
#include "cli/scene.h"
#include "reference_images.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

const fs::path examples = fs::path(KNOTWISP_SOURCE_DIR) / "examples";
const fs::path expectedDir = fs::path(KNOTWISP_TEST_DATA_DIR) / "render" / "expected";

struct Reference {
    const char* example;  // examples/NAME.json
    long frame;
    float tolerance;      // per channel, in [0, 1]
    long pixelsAllowed;   // pixels that may exceed it (anti-aliasing noise)
};

void PrintTo(const Reference& r, std::ostream* out) { *out << r.example << " frame " << r.frame; }

const Reference references[] = {
    {"demo", 30, 2 / 255.0f, 40},
    {"text-layer", 0, 2 / 255.0f, 40},
    {"open-mask", 12, 2 / 255.0f, 20},
    {"closed-mask", 20, 2 / 255.0f, 20},
    {"vertex-mask", 0, 2 / 255.0f, 20},
    {"image-layer", 8, 2 / 255.0f, 20},   // footage from a PNG under the diagram
    {"order-reverse", 10, 2 / 255.0f, 40},
    {"order-random", 10, 2 / 255.0f, 40},
    {"depth-16", 0, 4 / 65535.0f, 200},   // a 16-bit PNG
    {"depth-32", 11, 1e-3f, 40},          // an OpenEXR of half floats
};

CommandResult render(const std::string& example, const TempFolder& out, const std::vector<std::string>& extra = {}) {
    TempFolder capture;
    std::vector<std::string> args{"render", (examples / (example + ".json")).string(), "-o", out.file("")};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCommand(args, out.file(""), capture.file("run"));
}

class ExampleScene : public ::testing::TestWithParam<Reference> {};

TEST_P(ExampleScene, RendersEveryFrame) {
    const std::string example = GetParam().example;
    const Scene scene = loadScene((examples / (example + ".json")).string());
    TempFolder out;
    const CommandResult r = render(example, out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(out.entries().size(), static_cast<std::size_t>(scene.frames.count()));
}

TEST_P(ExampleScene, FrameMatchesExpectedImage) {
    const Reference& ref = GetParam();
    const Scene scene = loadScene((examples / (std::string(ref.example) + ".json")).string());
    TempFolder out;
    const CommandResult r = render(ref.example, out, {"--frames", std::to_string(ref.frame)});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(out.entries().size(), 1u);
    const std::string file = out.entries().front();
    const fs::path expected = expectedDir / file;

    if (std::getenv("KNOTWISP_UPDATE_REFERENCES") && std::string(std::getenv("KNOTWISP_UPDATE_REFERENCES")) == "1") {
        fs::create_directories(expectedDir);
        fs::copy_file(out.file(file), expected, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << expected;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected << " is missing; KNOTWISP_UPDATE_REFERENCES=1 writes it";

    const Picture actual = readPicture(out.file(file));
    const Picture wanted = readPicture(expected.string());
    EXPECT_EQ(actual.width, (scene.width + scene.downsampleX - 1) / scene.downsampleX);
    const Comparison c = compare(actual, wanted, ref.tolerance);
    if (c.sameSize && c.pixelsOver <= ref.pixelsAllowed) return;

    const fs::path failures = fs::current_path() / "render-failures";
    fs::create_directories(failures);
    fs::copy_file(out.file(file), failures / ("actual-" + file), fs::copy_options::overwrite_existing);
    writeDifference(actual, wanted, (failures / ("diff-" + fs::path(file).stem().string() + ".png")).string());
    ADD_FAILURE() << file << " differs from " << expected << ": "
                  << (c.sameSize ? std::to_string(c.pixelsOver) + " pixels differ by more than the tolerance (largest " +
                                       std::to_string(c.maxDifference) + ")"
                                 : std::string("the sizes differ"))
                  << "; the frame and a difference image are in " << failures;
}

INSTANTIATE_TEST_SUITE_P(Render, ExampleScene, ::testing::ValuesIn(references),
                         [](const auto& info) {
                             std::string name = info.param.example;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(OutputFormats, DepthAndFormatOptionsChooseTheFiles) {
    struct Case {
        std::vector<std::string> args;
        const char* file;
        int bitDepth;  // of a PNG; 0 for EXR
    };
    const Case cases[] = {
        {{}, "depth-16_0000.png", 16},
        {{"--depth", "8"}, "depth-16_0000.png", 8},
        {{"--depth", "32"}, "depth-16_0000.exr", 0},
        {{"--depth", "32", "--format", "png"}, "depth-16_0000.png", 16},
    };
    for (const Case& c : cases) {
        TempFolder out;
        const CommandResult r = render("depth-16", out, c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(out.entries(), std::vector<std::string>{c.file});
        if (c.bitDepth) {
            EXPECT_EQ(readPng16(out.file(c.file)).fileBitDepth, c.bitDepth) << c.file;
        } else {
            EXPECT_TRUE(readExr(out.file(c.file)).half);
        }
    }
}

}  // namespace
}  // namespace cli::testing

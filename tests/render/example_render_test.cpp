// Every example scene renders, and chosen frames match the expected images.
// KNOTWISP_UPDATE_REFERENCES=1 rewrites the expected images from this build
// (each rewritten case reports itself as skipped, so no run passes silently);
// a new case is a rendered frame copied into the expected folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "../cli/command_run.h"
#include "../cli/temp_folder.h"
#include "support/image_reader.h"
#include "scene/scene.h"
#include "reference_images.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

const fs::path examples = fs::path(KNOTWISP_SOURCE_DIR) / "examples";
const fs::path expectedDir = fs::path(KNOTWISP_TEST_DATA_DIR) / "render" / "expected";

// The expected images are the table of cases: tests/render/expected/NAME_FFFF.EXT
// is frame FFFF of examples/NAME.json, compared under the defaults below or
// under NAME_FFFF.tolerance beside it ("channel 4/65535", "pixels 200": the
// largest channel difference, in [0, 1], and how many pixels may exceed it,
// for anti-aliasing noise).
struct Reference {
    std::string example;
    long frame = 0;
    fs::path expected;
    float tolerance = 2 / 255.0f;
    long pixelsAllowed = 20;
};

// GoogleTest finds this overload by its argument and prints the file name in reports instead of
// the raw bytes of the struct.
void PrintTo(const Reference& r, std::ostream* out) { *out << r.expected.filename().string(); }

// Accepts a plain number or a fraction, so a tolerance can be written in steps of the image's
// depth: "4/65535" gives about 0.00006, "0.01" gives 0.01. Text that is not a number makes
// std::stof throw.
float parseAmount(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return std::stof(text);
    return std::stof(text.substr(0, slash)) / std::stof(text.substr(slash + 1));
}

// A missing tolerance file is the normal case: the stream does not open, the loop never runs and
// the defaults in Reference stay. An unknown key throws, so a misspelt setting cannot quietly
// leave a default in force.
void readTolerance(Reference& r) {
    fs::path file = r.expected;
    file.replace_extension(".tolerance");
    std::ifstream in(file);
    std::string key, value;
    while (in >> key >> value) {
        if (key == "channel") r.tolerance = parseAmount(value);
        else if (key == "pixels") r.pixelsAllowed = std::stol(value);
        else throw std::runtime_error(file.string() + ": unknown setting \"" + key + "\"");
    }
}

// GoogleTest calls this while it registers the tests, before the first one runs, so an exception
// here, from a bad tolerance file or a missing folder, stops more than one case.
std::vector<Reference> references() {
    std::vector<Reference> found;
    for (const auto& entry : fs::directory_iterator(expectedDir)) {
        const fs::path& path = entry.path();
        // The folder also holds the .tolerance files, which are read through their image and are
        // not cases themselves.
        if (path.extension() != ".png" && path.extension() != ".exr") continue;
        const std::string stem = path.stem().string();
        // The last underscore is the divider, so an example's own name may contain others:
        // "depth-16_0000" gives example "depth-16" and frame 0. std::stol reads the padded digits
        // as decimal and throws if they do not start with a number.
        const auto underscore = stem.rfind('_');
        if (underscore == std::string::npos) continue;
        Reference r;
        r.example = stem.substr(0, underscore);
        r.frame = std::stol(stem.substr(underscore + 1));
        r.expected = path;
        readTolerance(r);
        found.push_back(r);
    }
    // Directory iteration has no defined order; sorting keeps the order of the tests the same on
    // different machines.
    std::sort(found.begin(), found.end(), [](const Reference& x, const Reference& y) { return x.expected < y.expected; });
    return found;
}

std::vector<std::string> exampleNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(examples))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "depth-16"
// becomes "depth_16". Two names that differ only in replaced characters would collide, and
// duplicate test names are rejected.
std::string testName(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

CommandResult render(const std::string& example, const TempFolder& out, const std::vector<std::string>& extra = {}) {
    // The command's captured output goes to a folder of its own, because the tests count the
    // entries of the out folder and expect only frames there.
    TempFolder capture;
    std::vector<std::string> args{"render", (examples / (example + ".json")).string(), "-o", out.file("")};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCommand(args, out.file(""), capture.file("run"));
}

class ExampleScene : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleScene, RendersEveryFrame) {
    const std::string example = GetParam();
    const scene::Scene scene = scene::loadScene((examples / (example + ".json")).string());
    TempFolder out;
    const CommandResult r = render(example, out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(scene.warnings.empty()) << "an example drops part of its input: " << scene.warnings.front();
    EXPECT_EQ(out.entries().size(), static_cast<std::size_t>(scene.frames.count()));
}

INSTANTIATE_TEST_SUITE_P(Render, ExampleScene, ::testing::ValuesIn(exampleNames()),
                         [](const auto& info) { return testName(info.param); });

class ExpectedImage : public ::testing::TestWithParam<Reference> {};

TEST_P(ExpectedImage, FrameMatches) {
    const Reference& ref = GetParam();
    const scene::Scene scene = scene::loadScene((examples / (ref.example + ".json")).string());
    TempFolder out;
    const CommandResult r = render(ref.example, out, {"--frames", std::to_string(ref.frame)});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(out.entries().size(), 1u);
    const std::string file = out.entries().front();
    ASSERT_EQ(file, ref.expected.filename().string()) << "the frame's file name or format changed";

    if (std::getenv("KNOTWISP_UPDATE_REFERENCES") && std::string(std::getenv("KNOTWISP_UPDATE_REFERENCES")) == "1") {
        fs::copy_file(out.file(file), ref.expected, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << ref.expected;
    }

    const Picture actual = readPicture(out.file(file));
    const Picture wanted = readPicture(ref.expected.string());
    EXPECT_EQ(actual.width, (scene.width + scene.downsampleX - 1) / scene.downsampleX);
    const Comparison c = compare(actual, wanted, ref.tolerance);
    if (c.sameSize && c.pixelsOver <= ref.pixelsAllowed) return;

    // Named after the case, beside the test's output.
    const fs::path failures = fs::current_path() / "render-failures";
    const std::string caseName = ref.expected.stem().string();
    fs::create_directories(failures);
    fs::copy_file(out.file(file), failures / (caseName + "-actual" + ref.expected.extension().string()),
                  fs::copy_options::overwrite_existing);
    writeDifference(actual, wanted, (failures / (caseName + "-diff.png")).string());
    ADD_FAILURE() << file << " differs from " << ref.expected << ": "
                  << (c.sameSize ? std::to_string(c.pixelsOver) + " pixels differ by more than the tolerance (largest " +
                                       std::to_string(c.maxDifference) + ")"
                                 : std::string("the sizes differ"))
                  << "; the frame and a difference image are in " << failures;
}

INSTANTIATE_TEST_SUITE_P(Render, ExpectedImage, ::testing::ValuesIn(references()),
                         [](const auto& info) { return testName(info.param.expected.stem().string()); });

// Depth 32 switches the output to EXR unless a format is named; asking for PNG at that depth gives
// 16 bits. Without options this example is written as a 16-bit PNG.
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
        // The whole listing is compared, so a second file left beside the expected one fails too.
        ASSERT_EQ(out.entries(), std::vector<std::string>{c.file});
        if (c.bitDepth) {
            EXPECT_EQ(readPng16(out.file(c.file)).fileBitDepth, c.bitDepth) << c.file;
        } else {
            // Even with depth 32 requested, the EXR is expected to hold half floats.
            EXPECT_TRUE(readExr(out.file(c.file)).half);
        }
    }
}

}  // namespace
}  // namespace cli::testing

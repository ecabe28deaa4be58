// Clips through ffmpeg: each format probed for its codec, pixel format, frame
// count and rate, its decoded frames compared with the PNG sequence of the
// same scene within the codec's tolerance; and the ways an encode can fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/shell_output.h"
#include "platform/child_process.h"
#include "frames/clip_output.h"
#include "cli/command_run.h"
#include "support/image_reader.h"
#include "frames/image_writer.h"
#include "frames/render_job.h"
#include "scene/scene.h"
#include "cli/temp_folder.h"
#include "emulator/worlds/owned_world.h"

namespace cli::testing {
namespace {

// Six frames of marks growing along two masks, on a transparent layer whose
// odd height needs padding for yuv420p.
const char* const clipScene = R"({"name": "clip", "width": 96, "height": 63, "fps": 10, "frames": [0, 5],
  "layer": {"type": "shape", "masks": [{"path": "M 8 50 C 30 0 60 0 88 50"}, {"path": "M 10 10 L 80 14"}]},
  "effects": [{"Mask": "all", "Vertices > Size": 8, "Vertices > Color": "#ff7a1a", "Handles > Width": 4,
               "Handles > Color": "#1e9bff", "Original Path > Enable": true, "Original Path > Width": 3,
               "Animation > Enable": true, "Animation > Completion": {"keyframes": [[0, 10], [5, 100]]}}]})";


// Differences of one frame pair: premultiplied colour and alpha, in 0-255 levels.
struct Difference {
    // The order matters, because the tolerances in clipCases fill these by position: {4, 0.3, 1,
    // 0.5} allows a largest colour error of 4 and a mean of 0.3, then 1 and 0.5 for alpha.
    double colourMax = 0, colourMean = 0, alphaMax = 0, alphaMean = 0;
};

// Colours are weighted by alpha before they are compared, since the colour of a transparent pixel
// cannot be seen and a codec need not keep it: red 200 at alpha 51 counts as 40. With overBlack
// the decoded frame has no alpha and shows the marks already blended with black, which is the same
// weighted value, so its own alpha is taken as 255.
Difference compare(const RgbaImage& got, const RgbaImage& want, bool overBlack) {
    Difference d;
    // Counted from the wanted image and used to index both, so the caller must make sure that the
    // two hold the same number of pixels.
    const std::size_t pixels = static_cast<std::size_t>(want.width) * want.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* g = &got.rgba[i * 4];
        const std::uint8_t* w = &want.rgba[i * 4];
        const double ga = overBlack ? 255 : g[3], wa = w[3];
        for (int c = 0; c < 3; ++c) {
            const double e = std::fabs(g[c] * ga / 255 - w[c] * wa / 255);
            // Dividing each error by the total number of samples, three per pixel, builds the mean
            // in the same pass.
            d.colourMax = std::max(d.colourMax, e), d.colourMean += e / (3.0 * pixels);
        }
        // The alpha differences then stay at 0, which is what the mp4 case allows.
        if (overBlack) continue;
        const double e = std::fabs(ga - wa);
        d.alphaMax = std::max(d.alphaMax, e), d.alphaMean += e / pixels;
    }
    return d;
}

struct ClipCase {
    // Serves as the --format argument, the file extension and the name of the test.
    const char* format;
    const char* codec;
    const char* pixelFormat;   // as ffprobe reports the stream
    const char* decoder;       // forced for decoding, or ""
    // A largest error of 255 sets no limit on single pixels, so for such a case the means decide.
    Difference tolerance;      // largest allowed
};

// In 0-255 levels: ProRes 4444 at 10 bits is all but exact (colour within 4,
// alpha within 1); VP9 and H.264 are lossy and subsample colour, so thin marks
// lose most: their mean stays within 4; the GIF has 255 colours and 1-bit
// alpha: mean colour within 6, mean alpha within 8.
const ClipCase clipCases[] = {
    {"mov", "prores", "yuva444p12le", "", {4, 0.3, 1, 0.5}},
    {"webm", "vp9", "yuv420p", "libvpx-vp9", {255, 4, 255, 4}},
    {"mp4", "h264", "yuv420p", "", {255, 4, 0, 0}},
    {"gif", "gif", "bgra", "", {255, 6, 255, 8}},
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.format; }

class Clip : public ::testing::TestWithParam<ClipCase> {};

// The clip in `file` holds the six frames of the PNG sequence in `folder`/png
// within the codec's tolerance, tagged as the format promises.
void expectThePngFrames(const ClipCase& c, const std::string& file, const TempFolder& folder) {
    const std::string probe = shellOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=codec_name,pix_fmt,nb_read_frames,r_frame_rate,color_range,color_space,"
                                  "color_transfer,color_primaries:stream_tags=alpha_mode "
                                  "-of default=nw=1 '" + file + "'");
    EXPECT_NE(probe.find(std::string("codec_name=") + c.codec + "\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find(std::string("pix_fmt=") + c.pixelFormat + "\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=6\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=10/1\n"), std::string::npos) << probe;
    if (std::string(c.format) == "webm") {
        // The track's AlphaMode element (ID 53 C0, one byte, 1), which players
        // look for, and which ffprobe shows under the name of a tag that
        // repeats it (ALPHA_MODE) when there is one.
        std::string lower = probe;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_NE(lower.find("tag:alpha_mode=1"), std::string::npos) << probe;
        EXPECT_NE(readFile(file).substr(0, 4096).find("\x53\xC0\x81\x01"), std::string::npos) << "no AlphaMode in the track";
    }
    // Video clips say what their values are: sRGB through the BT.709 matrix, limited range.
    if (std::string(c.format) != "gif") {
        for (const char* tag : {"color_range=tv\n", "color_space=bt709\n", "color_transfer=iec61966-2-1\n",
                                "color_primaries=bt709\n"})
            EXPECT_NE(probe.find(tag), std::string::npos) << tag << " in " << probe;
    }

    const std::string decoder = *c.decoder ? std::string("-c:v ") + c.decoder + " " : "";
    ASSERT_EQ(std::system(("ffmpeg -v error -y " + decoder + "-i '" + file + "' -pix_fmt rgba '" +
                           folder.file("d_%04d.png") + "'").c_str()), 0);
    const bool opaque = std::string(c.format) == "mp4";
    for (int f = 0; f < 6; ++f) {
        char expected[64], decoded[64];
        std::snprintf(expected, sizeof expected, "png/clip_%04d.png", f);
        std::snprintf(decoded, sizeof decoded, "d_%04d.png", f + 1);
        const RgbaImage want = readPng(folder.file(expected));
        RgbaImage got = readPng(folder.file(decoded));
        ASSERT_GE(got.width, want.width);
        if (opaque) {
            ASSERT_EQ(got.height, 64) << "an even height for yuv420p";
            got.height = want.height;  // the padding row off
            got.rgba.resize(static_cast<std::size_t>(want.width) * want.height * 4);
        }
        ASSERT_EQ(got.height * got.width, want.height * want.width);
        const Difference d = compare(got, want, opaque);
        EXPECT_LE(d.colourMax, c.tolerance.colourMax) << "frame " << f;
        EXPECT_LE(d.colourMean, c.tolerance.colourMean) << "frame " << f;
        EXPECT_LE(d.alphaMax, c.tolerance.alphaMax) << "frame " << f;
        EXPECT_LE(d.alphaMean, c.tolerance.alphaMean) << "frame " << f;
    }
}

TEST_P(Clip, HoldsTheFramesOfThePngSequence) {
    const ClipCase& c = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file("clip.json"), clipScene);
    const CommandResult frames = runCommand({"render", "clip.json", "-o", "png"}, folder.file(""), capture.file("a"));
    ASSERT_EQ(frames.status, 0) << frames.err;
    const CommandResult clip =
        runCommand({"render", "clip.json", "-o", "clip", "--format", c.format}, folder.file(""), capture.file("b"));
    ASSERT_EQ(clip.status, 0) << clip.err;
    const std::string file = folder.file(std::string("clip/clip.") + c.format);
    ASSERT_EQ(folder.entries().size(), 3u);  // clip.json, png, clip
    EXPECT_EQ(shellOutput("ls -A '" + folder.file("clip") + "'"), std::string("clip.") + c.format + "\n") << "leftovers";
    EXPECT_NE(clip.out.find("6 frames in"), std::string::npos) << clip.out;
    EXPECT_NE(clip.out.find("clip/clip." + std::string(c.format)), std::string::npos) << clip.out;
    // The scene is 63 high: the mp4 says it is padded, the clips that take odd sides do not.
    EXPECT_EQ(clip.err.find("padded with black to") != std::string::npos, std::string(c.format) == "mp4") << clip.err;
    {
        SCOPED_TRACE("from the command");
        expectThePngFrames(c, file, folder);
    }

    // The same frames in three parts, each encoded on its own and joined.
    const scene::Scene scene = scene::parseScene(clipScene, "clip.json", folder.file(""), "clip");
    std::filesystem::create_directory(folder.file("parts"));
    {
        frames::ClipOutput parts(c.format, scene, folder.file("parts"), nullptr);
        parts.start({0, 1, 2, 3, 4, 5}, 3);
        parts.openFramesFolder();
        for (long f : parts.renderOrder()) {
            char png[64];
            std::snprintf(png, sizeof png, "png/clip_%04d.png", static_cast<int>(f));
            const RgbaImage frame = readPng(folder.file(png));
            writeFile((std::filesystem::path(parts.framesDir()) / frames::frameFileName("clip", f, parts.frameType())).string(),
                      std::string(frame.rgba.begin(), frame.rgba.end()));
            parts.frameDone(f);
        }
        parts.finish();
    }
    SCOPED_TRACE("in three parts");
    expectThePngFrames(c, folder.file(std::string("parts/clip.") + c.format), folder);
}


INSTANTIATE_TEST_SUITE_P(Render, Clip, ::testing::ValuesIn(clipCases),
                         [](const auto& info) { return std::string(info.param.format); });

TEST(ClipFrames, DeepScenesReachTheEncoderAtSixteenBits) {
    auto world = emulator::OwnedWorld::create(2, 1, PF_PixelFormat_ARGB64, true);
    world.at<PF_Pixel16>(0, 0) = PF_Pixel16{32768, 16384, 1, 32767};
    world.at<PF_Pixel16>(1, 0) = PF_Pixel16{0, 0, 0, 0};
    TempFolder folder;
    frames::writeFrame(world.world(), world.format(), frames::FrameFileType::Raw16, folder.file("f.raw"));
    const std::string bytes = readFile(folder.file("f.raw"));
    ASSERT_EQ(bytes.size(), 16u);
    const auto channel = [&](int i) {
        return (static_cast<unsigned char>(bytes[i * 2]) << 8) | static_cast<unsigned char>(bytes[i * 2 + 1]);
    };
    // R, G, B, A from 0-32768 to 0-65535, big-endian: 1 stays distinct from 0, as 8 bits could not keep it.
    EXPECT_EQ((std::vector<int>{channel(0), channel(1), channel(2), channel(3)}), (std::vector<int>{32768, 2, 65533, 65535}));
}

TEST(ChildProcessErrors, TheLastLinesOfWhatItSaid) {
    const struct {
        const char* said;
        std::string tail;  // its last two lines
    } cases[] = {{"", ""}, {"one\\n", "one"}, {"a\\nb\\nc\\n\\n", "b\nc"}, {"no newline", "no newline"}};
    for (const auto& c : cases) {
        platform::ChildProcess child({"/bin/sh", "-c", std::string("printf '") + c.said + "' >&2"}, platform::ChildOptions{});
        EXPECT_EQ(child.wait(), 0);
        EXPECT_EQ(child.errorTail(2), c.tail) << c.said;
    }
}

class ClipFailure : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(folder.file("clip.json"), clipScene);
        savedPath = std::getenv("PATH");
    }
    // Runs even when an assertion ends a test early. The PATH belongs to the whole test process,
    // so a changed one would hide ffmpeg from later tests.
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }
    CommandResult render(const std::string& format) {
        return runCommand({"render", "clip.json", "-o", "out", "--format", format}, folder.file(""), capture.file("r"));
    }
    TempFolder folder, capture, tools;
    std::string savedPath;
};

TEST_F(ClipFailure, WithoutFfmpegNothingRenders) {
    // The PATH becomes one empty folder, so the search for ffmpeg finds nothing.
    setenv("PATH", tools.file("").c_str(), 1);
    const CommandResult r = render("mov");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("--format mov: clips are encoded by ffmpeg, which is not on the PATH"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder.file("out/clip.mov")));
}

TEST_F(ClipFailure, AFailingFfmpegIsQuotedAndLeavesNoClip) {
    writeFile(tools.file("ffmpeg"), "#!/bin/sh\necho 'Unknown encoder prores_ks' >&2\necho 'Conversion failed!' >&2\nexit 1\n");
    ASSERT_EQ(chmod(tools.file("ffmpeg").c_str(), 0755), 0);
    setenv("PATH", (tools.file("") + ":" + savedPath).c_str(), 1);
    const CommandResult r = render("mov");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write out/clip.mov: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ffmpeg said:\nUnknown encoder prores_ks\nConversion failed!"), std::string::npos) << r.err;
    EXPECT_EQ(shellOutput("ls -A '" + folder.file("out") + "'"), "") << "the output folder holds leftovers";
}

TEST_F(ClipFailure, AnInterruptedEncodeLeavesNoClip) {
    writeFile(folder.file("long.json"), R"({"name": "long", "width": 640, "height": 360, "frames": [0, 400],
      "layer": {"type": "text", "text": {"string": "Interrupted", "size": 120, "position": [20, 200]}},
      "effect": {"Original Path > Enable": true}})");
    const pid_t pid = startCommand({"render", "long.json", "-o", "out", "--format", "webm", "--jobs", "2"},
                                   folder.file(""), capture.file("i"));
    // Once the encoder has its temporary file, the render is well under way.
    for (int i = 0; i < 200 && shellOutput("ls -A '" + folder.file("out") + "' 2>/dev/null").find(".tmp-") == std::string::npos; ++i)
        usleep(50000);
    kill(pid, SIGINT);
    const CommandResult r = finishCommand(pid, capture.file("i"));
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_NE(r.err.find("interrupted: out/long.webm is not written"), std::string::npos) << r.err;
    EXPECT_EQ(shellOutput("ls -A '" + folder.file("out") + "'"), "") << "the output folder holds leftovers";
}

// The nice value (field 19 of /proc/PID/stat) of each worker `command` has started.
std::vector<int> workerNiceness(pid_t command) {
    std::vector<int> values;
    for (int pid : childrenOf(command)) {
        const std::string path = "/proc/" + std::to_string(pid);
        // Passes over other children, such as the encoder, whose nice value is not in question
        // here.
        if (readFile(path + "/cmdline").find("render-worker") == std::string::npos) continue;
        const std::string stat = readFile(path + "/stat");
        // The second field is the program's name in parentheses and may itself contain spaces or a
        // ")", so reading starts after the last one.
        const std::size_t close = stat.rfind(')');
        // What follows the name starts at field 3. The pattern skips sixteen fields, 3 to 18, and
        // stores the next; skipped ones do not count in the result of sscanf, hence the comparison
        // with 1.
        int nice = 0;
        if (close != std::string::npos &&
            std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %d",
                        &nice) == 1)
            values.push_back(nice);
    }
    return values;
}

TEST(ClipWorkers, StepBackForTheEncoderWhileFramesDoNot) {
    const struct {
        const char* format;
        int step;  // above the command's own nice value
    } cases[] = {{"png", 0}, {"mov", frames::ClipOutput::workerNiceness}};
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TempFolder folder, capture;
        writeFile(folder.file("long.json"), R"({"name": "long", "width": 640, "height": 360, "frames": [0, 400],
          "layer": {"type": "text", "text": {"string": "Nice", "size": 120, "position": [20, 200]}},
          "effect": {"Original Path > Enable": true}})");
        const pid_t pid = startCommand({"render", "long.json", "-o", "out", "--format", c.format, "--jobs", "2"},
                                       folder.file(""), capture.file("n"));
        // Both workers as they are once frames come out (the first PNG file,
        // for frames), or as they should be; ten seconds at most.
        const std::vector<int> want(2, std::min(own + c.step, 19));
        const bool frames = c.step == 0;
        std::vector<int> seen;
        for (int i = 0; i < 400; ++i) {
            usleep(25000);
            if (frames && !std::filesystem::exists(folder.file("out/long_0000.png"))) continue;
            seen = workerNiceness(pid);
            if (frames || seen == want) break;
        }
        kill(pid, SIGINT);
        finishCommand(pid, capture.file("n"));
        EXPECT_EQ(seen, want);
    }
}

}  // namespace
}  // namespace cli::testing

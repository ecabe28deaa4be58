// `knotwisp encode`: a complete sequence of frames made into the clip that
// `render --format` makes of the same scene; an incomplete one, or options
// that do not say how, refused with one message.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "cli/command_run.h"
#include "cli/expect_refused.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

std::string sceneText(int depth, double fps) {
    return R"({"name": "seq", "width": 48, "height": 32, "fps": )" + std::to_string(fps) +
           R"(, "frames": [0, 4], "depth": )" + std::to_string(depth) +
           R"(, "layer": {"type": "shape", "masks": [{"path": "M 4 4 C 20 0 40 0 44 28"}]},
           "effect": {"Animation > Completion": {"keyframes": [[0, 0], [4, 100]]}}})";
}

void run(const TempFolder& folder, const std::vector<std::string>& args) {
    const CommandResult r = runCommand(args, folder.file(""), folder.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
}

// The clip's frames as ffmpeg decodes them (alpha included), one checksum a frame.
std::string decodedFrames(const TempFolder& folder, const std::string& clip) {
    const bool webm = fs::path(clip).extension() == ".webm";
    const std::string command = "ffmpeg -v error -nostdin " + std::string(webm ? "-c:v libvpx-vp9 " : "") + "-i " +
                                folder.file(clip) + " -f framemd5 - 2>&1 | grep -v '^#' >" + folder.file("decoded");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readFile(folder.file("decoded"));
}

// The frames reach ffmpeg as a render hands them over, with its settings:
// the same frames come out (a webm's container differs from run to run in
// its identifiers, the others are the same bytes).
TEST(EncodeCommand, MakesTheClipRenderMakes) {
    const struct {
        int depth;
        std::string format;
    } cases[] = {{8, "mov"}, {16, "mov"}, {8, "gif"}, {8, "mp4"}, {16, "webm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + " at " + std::to_string(c.depth) + " bits");
        TempFolder folder;
        writeFile(folder.file("seq.json"), sceneText(c.depth, 30));
        run(folder, {"render", "seq.json", "-o", "frames", "--quiet"});
        run(folder, {"render", "seq.json", "-o", "rendered", "--format", c.format, "--quiet"});
        const CommandResult r = runCommand({"encode", "frames", "--format", c.format, "--fps", "30", "-o", "encoded"},
                                           folder.file(""), folder.file("run"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("wrote encoded/seq." + c.format), std::string::npos) << r.out;
        const std::string encoded = readFile(folder.file("encoded/seq." + c.format));
        EXPECT_FALSE(encoded.empty());
        const std::string decoded = decodedFrames(folder, "encoded/seq." + c.format);
        EXPECT_EQ(std::count(decoded.begin(), decoded.end(), '\n'), 5) << decoded;
        EXPECT_EQ(decoded, decodedFrames(folder, "rendered/seq." + c.format));
        if (c.format != "webm") {
            EXPECT_TRUE(encoded == readFile(folder.file("rendered/seq." + c.format))) << "the clips differ";
        }
        // Only the clip: nothing of its way there is left.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.file("encoded")), fs::directory_iterator()), 1);
    }
}

TEST(EncodeCommand, AFarmsFolderGivesTheRateAndTheFrames) {
    TempFolder folder;
    writeFile(folder.file("seq.json"), sceneText(8, 12));
    run(folder, {"farm", "slurm", "seq.json", "-o", "farm", "--shards", "2", "--dry-run"});
    for (int task : {0, 1}) {
        const std::string command = "cd " + folder.file("") + " && SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                                    " SLURM_CPUS_PER_TASK=1 bash farm/knotwisp-farm.sh >task.log 2>&1";
        ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << readFile(folder.file("task.log"));
    }
    run(folder, {"render", "seq.json", "-o", "rendered", "--format", "mov", "--quiet"});
    run(folder, {"encode", "farm", "--format", "mov"});
    EXPECT_TRUE(readFile(folder.file("farm/seq.mov")) == readFile(folder.file("rendered/seq.mov")));
}

TEST(EncodeCommand, MissingFramesAreRefusedAndNamed) {
    TempFolder folder;
    writeFile(folder.file("seq.json"), sceneText(8, 24));
    run(folder, {"render", "seq.json", "-o", "frames", "--quiet"});
    run(folder, {"farm", "slurm", "seq.json", "-o", "farm", "--dry-run"});
    for (const char* frame : {"seq_0001.png", "seq_0003.png"}) {
        fs::copy_file(folder.file(std::string("frames/") + frame), folder.file(std::string("farm/") + frame));
        fs::remove(folder.file(std::string("frames/") + frame));
    }
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"encode", "frames", "--format", "mov", "--fps", "24"},
         "frames: 2 of the frames 0-4 are missing: 1, 3 (seq_0001.png, seq_0003.png); a clip is made of a complete "
         "sequence"},
        // A farm's frames are the manifest's, wherever the folder's stop.
        {{"encode", "farm", "--format", "gif"},
         "farm: 3 of the frames 0-4 are missing: 0, 2, 4 (seq_0000.png, seq_0002.png, seq_0004.png)"},
        {{"encode", "frames", "--format", "mov", "--fps", "24", "--frames", "0-7"},
         "frames: 5 of the frames 0-7 are missing: 1, 3, 5-7 (seq_0001.png, seq_0003.png, seq_0005.png, ...)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        expectRefused(runCommand(c.args, folder.file(""), folder.file("run")), c.message);
        EXPECT_FALSE(fs::exists(folder.file(c.args[1] + "/seq." + c.args[3])));
    }
    // The frames that are there make a clip of their own.
    run(folder, {"encode", "frames", "--format", "gif", "--fps", "24", "--frames", "4"});
}

TEST(EncodeCommand, BadOptionsAreRefused) {
    TempFolder folder;
    writeFile(folder.file("seq.json"), sceneText(8, 24));
    run(folder, {"render", "seq.json", "-o", "frames", "--quiet"});
    run(folder, {"farm", "slurm", "seq.json", "-o", "farm", "--dry-run"});
    fs::create_directories(folder.file("two"));
    fs::create_directories(folder.file("empty"));
    for (const char* name : {"a_0000.png", "b_0000.png"})
        fs::copy_file(folder.file("frames/seq_0000.png"), folder.file(std::string("two/") + name));
    writeFile(folder.file("seq32.json"), R"({"name": "deep", "width": 16, "height": 16, "frames": [0, 1], "depth": 32,
      "layer": {"type": "solid"}})");
    run(folder, {"render", "seq32.json", "-o", "exr", "--quiet"});
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"encode", "frames", "--fps", "24"}, "--format is required"},
        {{"encode", "frames", "--format", "png", "--fps", "24"}, "--format: png not in {mov,webm,mp4,gif}"},
        {{"encode", "frames", "--format", "mov"}, "frames: no farm manifest gives the frame rate; give it with --fps"},
        {{"encode", "frames", "--format", "mov", "--fps", "0"}, "--fps: Value 0 not in range"},
        {{"encode", "frames", "--format", "mov", "--fps", "24", "--frames", "3-1"}, "--frames"},
        {{"encode", "gone", "--format", "mov", "--fps", "24"}, "gone: not a folder of frames"},
        {{"encode", "empty", "--format", "mov", "--fps", "24"}, "empty: no frames (NAME_0000.png ...) in it"},
        {{"encode", "frames", "--format", "mov", "--fps", "24", "--name", "other"}, "frames: no frames named other_"},
        {{"encode", "two", "--format", "mov", "--fps", "24"},
         "two: frames of more than one sequence (a_*.png, b_*.png); choose one with --name"},
        {{"encode", "farm", "--format", "mov", "--fps", "24"},
         "farm: a farm's folder, whose manifest gives the frame rate, the frames and their name; leave out --fps"},
        {{"encode", "exr", "--format", "mov", "--fps", "24"},
         "exr: deep_*.exr: encode makes clips of PNG frames, not of OpenEXR ones"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const CommandResult r = runCommand(c.args, folder.file(""), folder.file("run"));
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    run(folder, {"encode", "two", "--format", "gif", "--fps", "24", "--name", "b"});
    EXPECT_TRUE(fs::exists(folder.file("two/b.gif")));
}

}  // namespace
}  // namespace cli::testing

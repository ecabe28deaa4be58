// What anyone who can write a farm's shared folder, or choose the folder a
// farm is started from, could try to slip into the job script that someone
// else submits: a manifest's every field is refused with one message naming
// the file, the field and the problem, and a working directory's name either
// goes into the script as a word the shell and sbatch take as it is, or is
// refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "cli/bash_run.h"
#include "cli/command_run.h"
#include "cli/expect_refused.h"
#include "cli/temp_folder.h"
#include "support/slurm_script_template.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const std::string smallTenFrames = R"({"name": "seq", "width": 32, "height": 24, "frames": [0, 9],
  "layer": {"type": "shape", "masks": [{"path": "M 4 4 C 20 0 30 0 30 20"}]}})";

// Whether a file of this name was made anywhere below `dir`.
bool madeAnywhere(const std::string& dir, const std::string& name) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename() == name) return true;
    return false;
}

// ---- the manifest ----

using ManifestEdit = std::function<std::string(const std::string& manifest)>;

ManifestEdit setField(const std::string& field, const std::string& valueJson) {
    return [=](const std::string& text) {
        Json manifest = Json::parse(text);
        manifest[field] = Json::parse(valueJson);
        return manifest.dump(2);
    };
}

ManifestEdit removeField(const std::string& field) {
    return [=](const std::string& text) {
        Json manifest = Json::parse(text);
        manifest.erase(field);
        return manifest.dump(2);
    };
}

ManifestEdit wholeText(const std::string& replacement) {
    return [=](const std::string&) { return replacement; };
}

struct ManifestCase {
    const char* name;
    ManifestEdit edit;
    std::string message;  // after "out/knotwisp-farm.json"
};

void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }

const std::string longPartition = std::string(100000, 'a') + "$(touch pwned)";

const ManifestCase manifestCases[] = {
    // Values a resubmission copies into the script.
    {"PartitionLineBreak", setField("partition", R"("debug\ntouch pwned")"),
     R"(: partition: "debug\ntouch pwned": not a partition name)"},
    {"PartitionCommand", setField("partition", R"~("$(touch pwned)")~"), R"~(: partition: "$(touch pwned)": not a partition name)~"},
    {"PartitionBackticks", setField("partition", R"("`touch pwned`")"), R"(: partition: "`touch pwned`": not a partition name)"},
    {"PartitionSemicolon", setField("partition", R"("render;touch pwned")"), R"(: partition: "render;touch pwned": not a)"},
    {"PartitionQuotes", setField("partition", R"("render\" --wrap=\"touch pwned")"),
     R"(: partition: "render\" --wrap=\"touch pwned": not a partition name)"},
    {"PartitionNul", setField("partition", R"("re\u0000nder")"), R"(: partition: "re\u0000nder": not a partition name)"},
    {"PartitionNumber", setField("partition", "7"), ": partition: 7 is a whole number; expected a string"},
    {"PartitionVeryLong", setField("partition", Json(longPartition).dump()),
     ": partition: \"" + std::string(56, 'a') + "...: not a partition name"},
    {"TimeLineBreak", setField("time", R"("30\ntouch pwned")"), R"(: time: "30\ntouch pwned": not a time limit)"},
    {"TimeCommand", setField("time", R"~("30$(touch pwned)")~"), R"~(: time: "30$(touch pwned)": not a time limit)~"},
    {"TimeList", setField("time", R"(["30"])"), ": time: found a list; expected a string"},
    {"FormatCommand", setField("format", R"~("png$(touch pwned)")~"), R"~(: format: "png$(touch pwned)": not a format of frames)~"},
    {"FormatLineBreak", setField("format", R"("png\ntouch pwned")"), R"(: format: "png\ntouch pwned": not a format)"},
    {"FormatQuotes", setField("format", R"("png'; touch pwned; '")"), R"(: format: "png'; touch pwned; '": not a format)"},
    {"FormatClip", setField("format", R"("mov")"), R"(: format: "mov": not a format of frames a shard can write)"},
    {"FormatOfOtherFrames", setField("format", R"("exr")"), R"(: format: "exr": the frames are .png files)"},
    // Values that name files, frames and jobs.
    {"SceneLineBreak", setField("scene", R"("/tmp/seq.json\ntouch pwned")"),
     R"(: scene: "/tmp/seq.json\ntouch pwned": a farm's job script cannot hold a path with a line break)"},
    {"SceneRelative", setField("scene", R"("seq.json")"), R"(: scene: "seq.json": not an absolute path)"},
    {"SceneNumber", setField("scene", "1"), ": scene: 1 is a whole number; expected a string"},
    {"NameOutsideFolder", setField("name", R"("../seq")"), R"(: name: "../seq": not a plain file name)"},
    {"ExtensionCommand", setField("extension", R"("png;touch pwned")"), R"(: extension: "png;touch pwned": expected "png" or "exr")"},
    {"FramesText", setField("frames", R"("0-9")"), R"(: frames: "0-9" is a string; expected a list of two frame numbers)"},
    {"FramesOne", setField("frames", "[0]"), ": frames: a list of 1 item; expected a list of two frame numbers"},
    {"FramesBackwards", setField("frames", "[9, 0]"), ": frames[1]: the last frame comes before the first, 9"},
    {"FramesNegative", setField("frames", "[-1, 9]"), ": frames[0]: -1 is outside 0 to 9999999"},
    {"FramesTooMany", setField("frames", "[0, 10000000]"), ": frames[1]: 10000000 is outside 0 to 9999999"},
    {"FramesFraction", setField("frames", "[0.5, 9]"), ": frames[0]: 0.5 is not a whole number"},
    {"ShardsNone", setField("shards", "0"), ": shards: 0 is outside 1 to 10000000"},
    {"ShardsText", setField("shards", R"("3")"), R"(: shards: "3" is a string; expected a whole number)"},
    {"ShardsBoolean", setField("shards", "true"), ": shards: true is true or false; expected a whole number"},
    {"CpusTooMany", setField("cpus", "1025"), ": cpus: 1025 is outside 1 to 1024"},
    {"CpusNull", setField("cpus", "null"), ": cpus: null is null; expected a whole number"},
    {"DepthOdd", setField("depth", "12"), ": depth: 12 is not a depth"},
    {"DepthOfTheScene", setField("depth", "0"), ": depth: 0 is outside 8 to 32"},
    {"FormatByDepth", setField("format", R"("")"), R"(: format: "": the frames are .png files)"},
    // The copy the tasks render, and what a rerun checks it against.
    {"CopyOutsideFolder", setField("sceneCopy", R"("../seq.json")"), R"(: sceneCopy: "../seq.json": not a file of)"},
    {"CopyAbsolute", setField("sceneCopy", R"("/tmp/seq.json")"), R"(: sceneCopy: "/tmp/seq.json": not a file of)"},
    {"CopyEscaping", setField("sceneCopy", R"("knotwisp-farm-scene/../../seq.json")"), ": sceneCopy: "},
    {"CopyLineBreak", setField("sceneCopy", R"("knotwisp-farm-scene/a\ntouch pwned")"),
     R"(: sceneCopy: "knotwisp-farm-scene/a\ntouch pwned": a farm's job script cannot hold)"},
    {"CopiedNone", setField("copiedFiles", "[]"), ": copiedFiles: found a list; expected a list of the files copied"},
    {"CopiedOtherFirst",
     setField("copiedFiles", R"([{"path": "knotwisp-farm-scene/x.svg", "sha256": ")" + std::string(64, 'a') + R"("}])"),
     R"(: copiedFiles[0].path: "knotwisp-farm-scene/x.svg": the first file copied is the scene)"},
    {"ChecksumShort", setField("copiedFiles", R"([{"path": "knotwisp-farm-scene/seq.json", "sha256": "abc"}])"),
     R"(: copiedFiles[0].sha256: "abc": not a SHA-256)"},
    {"ChecksumUpperCase",
     setField("copiedFiles", R"([{"path": "knotwisp-farm-scene/seq.json", "sha256": ")" + std::string(64, 'A') + R"("}])"),
     ": copiedFiles[0].sha256: "},
    {"FpsNone", setField("fps", "0"), ": fps: 0 is outside the frame rates"},
    {"PluginRelative", setField("plugin", R"("effect.so")"), R"(: plugin: "effect.so": not an absolute path)"},
    {"PluginLineBreak", setField("plugin", R"("/opt/a.so\ntouch pwned")"), R"(: plugin: "/opt/a.so\ntouch pwned": a farm)"},
    {"DepthText", setField("depth", R"("16")"), R"(: depth: "16" is a string; expected a whole number)"},
    {"JobCommand", setField("submittedJobs", R"(["4242; touch pwned"])"),
     R"(: submittedJobs[0]: "4242; touch pwned": not a job id)"},
    {"JobNumber", setField("submittedJobs", "[4242]"), ": submittedJobs[0]: 4242 is a whole number; expected a string"},
    {"JobsText", setField("submittedJobs", R"("4242")"), R"(: submittedJobs: "4242" is a string; expected a list of job ids)"},
    // The document itself.
    {"OtherVersion", setField("knotwisp farm", "1"), R"(: "knotwisp farm": 1: written by another version of knotwisp)"},
    {"VersionText", setField("knotwisp farm", R"("1")"), R"(: "knotwisp farm": "1": written by another version)"},
    {"UnknownKey", setField("wrap", R"("touch pwned")"), ": wrap: unknown key"},
    {"MissingKey", removeField("time"), R"(: "time" is missing)"},
    {"GivenTwice",
     [](const std::string& text) { return "{\"partition\": \"$(touch pwned)\"," + text.substr(text.find('{') + 1); },
     ": partition: given twice"},
    {"NotAnObject", wholeText("[]"), ": found a list; expected an object"},
    {"BadSyntax", wholeText("{\"knotwisp farm\": 1,"), ":1:21: syntax error"},
    {"NulByte", wholeText(std::string("{\"knotwisp farm\": 1\0}", 21)), ":1:20: syntax error"},
    {"TooLarge", wholeText(std::string(2 << 20, ' ') + "{}"), ": not a farm manifest knotwisp can use: 2097154 bytes"},
};

class HostileManifest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(HostileManifest, IsRefusedByMissingAndStatusAlike) {
    const ManifestCase& c = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), smallTenFrames);
    ASSERT_EQ(runCommand({"farm", "slurm", "seq.json", "-o", "out", "--shards", "3", "--dry-run"}, folder.file(""),
                         capture.file("run"))
                  .status,
              0);
    const std::string script = readFile(folder.file("out/knotwisp-farm.sh"));
    writeFile(folder.file("out/knotwisp-farm.json"), c.edit(readFile(folder.file("out/knotwisp-farm.json"))));

    expectRefused(runCommand({"farm", "slurm", "seq.json", "-o", "out", "--missing", "--dry-run"}, folder.file(""),
                             capture.file("run")),
                  "out/knotwisp-farm.json" + c.message);
    expectRefused(runCommand({"farm", "status", "out"}, folder.file(""), capture.file("run")),
                  "out/knotwisp-farm.json" + c.message);
    EXPECT_EQ(readFile(folder.file("out/knotwisp-farm.sh")), script) << "the script was written again";
    EXPECT_FALSE(madeAnywhere(folder.file(""), "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Farm, HostileManifest, ::testing::ValuesIn(manifestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the working directory ----

struct FolderCase {
    const char* name;
    std::string folder;   // the working directory's name
    bool sceneInside;     // the scene is in it (and -o elsewhere), or -o is (and the scene elsewhere)
    std::string message;  // empty: a folder a farm can use
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

const FolderCase folderCases[] = {
    // sbatch would end the #SBATCH line there, and bash would run the rest as a line of its own.
    {"LineBreak", "logs\n#SBATCH --wrap=touch pwned", false, R"(\n#SBATCH --wrap=touch pwned/out": a farm's job script cannot hold a path with a line break)"},
    {"LineBreakInScene", "scenes\ntouch pwned", true,
     R"(scenes\ntouch pwned/seq.json": a farm's job script cannot hold a path with a line break)"},
    {"CarriageReturn", "logs\rtouch pwned", false, R"(logs\rtouch pwned/out": a farm's job script cannot hold)"},
    {"Tab", "a\tb", false, R"(a\tb/out": a farm's job script cannot hold)"},
    {"Escape", "a\x1b[2Jb", false, R"(a\x1b[2Jb/out": a farm's job script cannot hold)"},
    {"Delete", "a\x7f", false, R"(a\x7f/out": a farm's job script cannot hold)"},
    {"DoubleQuote", "a\" --wrap=\"touch pwned", false, "a\" --wrap=\"touch pwned/out: sbatch cannot read a path with \""},
    {"Backslash", "a\\b", false, "a\\b/out: sbatch cannot read a path with \" or \\"},
    // Names the script holds as words that the shell and sbatch take as they are.
    {"Space", "with space", false, ""},
    {"SingleQuote", "it's", false, ""},
    {"CommandSubstitution", "$(touch pwned)", false, ""},
    {"Backticks", "`touch pwned`", false, ""},
    {"Semicolon", "a;touch pwned", false, ""},
    {"Hash", "take #1", false, ""},
    {"Percent", "50%j %a", false, ""},
    {"ShellOperators", "a&b|c>d<e", false, ""},
    {"Globs", "*?[a]", false, ""},
    {"Expansions", "~x !y {a,b} ${HOME}", false, ""},
    {"SceneWithQuotes", "it's \"q\" \\ $(touch pwned)", true, ""},
    {"Unicode", "\xc3\xbcnic\xc3\xb8" "de", false, ""},
};

class HostileFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(HostileFolder, IsWrittenAsItIsOrRefused) {
    const FolderCase& c = GetParam();
    TempFolder folder, capture;
    const std::string cwd = folder.file(c.folder);
    fs::create_directories(cwd);
    writeFile(folder.file(c.sceneInside ? c.folder + "/seq.json" : "seq.json"), smallTenFrames);
    const std::vector<std::string> args =
        c.sceneInside ? std::vector<std::string>{"farm", "slurm", "seq.json", "-o", folder.file("out"), "--shards", "5", "--dry-run"}
                      : std::vector<std::string>{"farm", "slurm", "../seq.json", "-o", "out", "--shards", "5", "--dry-run"};
    const CommandResult r = runCommand(args, cwd, capture.file("run"));
    const std::string outDir = c.sceneInside ? folder.file("out") : cwd + "/out";
    if (!c.message.empty()) {
        expectRefused(r, c.message);
        EXPECT_FALSE(fs::exists(outDir)) << "the command wrote into " << outDir;
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string script = outDir + "/knotwisp-farm.sh";
    EXPECT_EQ(runBash(cwd, {"-n", script}, capture.file("syntax")), 0) << readFile(capture.file("syntax"));
    const knotwisp::testing::ScriptValues values = knotwisp::testing::readScriptTemplate(readFile(script));
    ASSERT_EQ(values.problem, "") << readFile(script);
    EXPECT_EQ(values.renderWords[2], fs::path(outDir + "/knotwisp-farm-scene/seq.json").lexically_normal().string());
    EXPECT_EQ(values.renderWords[8], fs::path(outDir).lexically_normal().string());
    EXPECT_EQ(values.logFolder, fs::path(outDir + "/knotwisp-farm-logs").lexically_normal().string());

    ASSERT_EQ(runBash(cwd, {script}, capture.file("task")), 0) << readFile(capture.file("task"));
    for (const char* frame : {"seq_0000.png", "seq_0001.png"})
        EXPECT_TRUE(fs::exists(outDir + "/" + frame)) << frame;
    EXPECT_FALSE(madeAnywhere(folder.file(""), "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Farm, HostileFolder, ::testing::ValuesIn(folderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli::testing

// Job scripts written from manifests that try what a shared folder's writer
// might: each one the manifest reader accepts is the writer's template line
// for line, bash reads it, and run it starts the render with the manifest's
// values as its arguments and nothing else. The fuzz target checks the same
// template over any bytes; here bash itself reads a sample.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "cli/bash_run.h"
#include "cli/command_run.h"
#include "cli/farm/farm_manifest.h"
#include "cli/farm/slurm_script.h"
#include "cli/temp_folder.h"
#include "platform/input_error.h"
#include "support/farm_script_check.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const Json plainManifest = Json::parse(R"({"knotwisp farm": 2, "scene": "/shared/shots/seq.json",
  "sceneCopy": "knotwisp-farm-scene/seq.json", "copiedFiles": [{"path": "knotwisp-farm-scene/seq.json",
  "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}], "fps": 24, "name": "seq",
  "extension": "png", "frames": [0, 9], "shards": 2, "depth": 8, "format": "png",
  "plugin": "/opt/lib/knotwisp-effect.so", "cpus": 1, "partition": "", "time": "", "submittedJobs": []})");

// Values the reader lets through that look like anything but plain words.
const struct {
    const char* field;
    Json value;
} oddButAllowed[] = {
    {"scene", "/shared/it's \"my\" shot/$(touch pwned)/`touch pwned`/a;touch pwned/seq.json"},
    {"scene", "/shared/50%j %a/take #1/*?[a]/~x !y {a,b} ${HOME}/\\n/seq.json"},
    {"scene", "/shared/\xc3\xbcnic\xc3\xb8" "de/seq.json"},
    {"scene", "/shared/" + std::string(5000, 'x') + "/seq.json"},
    {"name", "seq $(touch pwned)"},
    {"name", "seq\ntouch pwned"},
    {"partition", "render,gpu-a100_2.x"},
    {"time", "1-12:30:15"},
    {"depth", 16},
    {"sceneCopy", "knotwisp-farm-scene/it's $(touch pwned) `x` a;b.json"},
    {"shards", 10000000},
    {"frames", Json::array({9999999, 9999999})},
    {"cpus", 1024},
};

// The manifests of the sample: the fuzz target's seeds and the odd values above.
std::vector<std::pair<std::string, std::string>> sampleManifests() {
    std::vector<std::pair<std::string, std::string>> sample;
    for (const auto& e : fs::directory_iterator(std::string(KNOTWISP_SOURCE_DIR) + "/tests/fuzz/corpus/farm-manifest"))
        sample.emplace_back(e.path().filename().string(), readFile(e.path().string()));
    for (const auto& odd : oddButAllowed) {
        Json manifest = plainManifest;
        manifest[odd.field] = odd.value;
        sample.emplace_back(std::string(odd.field) + " " + odd.value.dump().substr(0, 80), manifest.dump());
    }
    Json exr = plainManifest;
    exr["extension"] = exr["format"] = "exr";
    exr["depth"] = 32;
    sample.emplace_back("exr", exr.dump());
    return sample;
}

TEST(FarmScriptTemplate, ScriptsOfAcceptedManifestsRunOnlyTheRender) {
    TempFolder folder;
    // The render stands in for the command: it keeps its arguments.
    const std::string command = folder.file("knotwisp");
    writeFile(command, "#!/bin/bash\nprintf '%s\\0' \"$@\" >\"$KNOTWISP_ARGS\"\n");
    chmod(command.c_str(), 0755);
    fs::create_directories(folder.file("run"));

    int accepted = 0;
    for (const auto& [name, text] : sampleManifests()) {
        SCOPED_TRACE(name);
        SlurmJob job;
        try {
            job.manifest = parseManifest(text, "sample/knotwisp-farm.json");
        } catch (const platform::InputError&) {
            continue;  // the hostile manifest tests check the refusals
        }
        ++accepted;
        job.outDir = folder.file("out");
        job.scenePath = job.outDir + "/" + job.manifest.sceneCopy;
        job.command = command;
        job.modulePath = folder.file("knotwisp-effect.so");
        job.resources = {job.manifest.cpus, 100};
        const std::string script = slurmScript(job);
        EXPECT_EQ(knotwisp::testing::farmScriptProblem(job, script), "") << script;

        writeFile(folder.file("job.sh"), script);
        EXPECT_EQ(runBash(folder.file("run"), {"-n", folder.file("job.sh")}, folder.file("log")), 0)
            << readFile(folder.file("log"));
        ASSERT_EQ(runBash(folder.file("run"), {folder.file("job.sh")}, folder.file("log"),
                          {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_CPUS_PER_TASK", "3"},
                           {"KNOTWISP_ARGS", folder.file("args")}}),
                  0)
            << readFile(folder.file("log"));
        const std::string args = readFile(folder.file("args"));
        std::vector<std::string> words;
        for (std::size_t at = 0; at < args.size(); at = args.find('\0', at) + 1) words.push_back(args.c_str() + at);
        const FarmManifest& m = job.manifest;
        const std::vector<std::string> expected{
            "render", job.scenePath, "--frames", m.frames.text(), "--shard", "slurm/" + std::to_string(m.shards),
            "-o", job.outDir, "--depth", std::to_string(m.depth), "--format", m.format, "--plugin", job.modulePath,
            "--jobs", "3", "--threads", "1", "--progress"};
        EXPECT_EQ(words, expected);
        EXPECT_TRUE(fs::is_empty(folder.file("run"))) << "the script made files of its own";
    }
    EXPECT_GE(accepted, static_cast<int>(std::size(oddButAllowed))) << "the sample was mostly refused";
}

// Paths and values that come to the writer from anywhere but the manifest
// reader and the options: the writer refuses those it cannot write.
TEST(FarmScriptTemplate, TheWriterRefusesWhatItCannotWrite) {
    const struct {
        const char* name;
        std::function<void(SlurmJob&)> edit;
        std::string message;
    } cases[] = {
        {"LineBreakInFolder", [](SlurmJob& j) { j.outDir = "/shared/a\nb"; },
         R"(the output folder "/shared/a\nb": a farm's job script cannot hold a path with a line break)"},
        {"QuoteInFolder", [](SlurmJob& j) { j.outDir = "/shared/a\"b"; },
         "the output folder /shared/a\"b: sbatch cannot read a path with \" or \\"},
        {"BackslashInFolder", [](SlurmJob& j) { j.outDir = "/shared/a\\b"; }, "sbatch cannot read a path with"},
        {"RelativeFolder", [](SlurmJob& j) { j.outDir = "out"; }, "the output folder out: not an absolute path"},
        {"LineBreakInCommand", [](SlurmJob& j) { j.command = "/opt/bin\n/knotwisp"; },
         R"(this command's executable "/opt/bin\n/knotwisp": a farm's job script cannot hold)"},
        {"ReturnInModule", [](SlurmJob& j) { j.modulePath = "/opt/lib\r/effect.so"; },
         R"(the effect module "/opt/lib\r/effect.so": a farm's job script cannot hold)"},
        {"NulInScene", [](SlurmJob& j) { j.manifest.scene = std::string("/shared/a\0b.json", 16); },
         R"(the scene "/shared/a\x00b.json": a farm's job script cannot hold)"},
        {"LineBreakInCopy", [](SlurmJob& j) { j.scenePath = "/shared/shot/knotwisp-farm-scene/a\nb.json"; },
         R"(the scene's copy "/shared/shot/knotwisp-farm-scene/a\nb.json": a farm's job script cannot hold)"},
        {"Partition", [](SlurmJob& j) { j.manifest.partition = "debug\ntouch pwned"; },
         R"(the partition "debug\ntouch pwned": not a partition name)"},
        {"TimeLimit", [](SlurmJob& j) { j.manifest.time = "30 --wrap=x"; }, "the time limit 30 --wrap=x: not a time limit"},
        {"Format", [](SlurmJob& j) { j.manifest.format = "png;x"; }, "the format png;x: not a format of frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlurmJob job;
        job.manifest = parseManifest(plainManifest.dump(), "sample/knotwisp-farm.json");
        job.outDir = "/shared/shot";
        job.scenePath = "/shared/shot/knotwisp-farm-scene/seq.json";
        job.command = "/opt/bin/knotwisp";
        job.modulePath = "/opt/lib/knotwisp-effect.so";
        c.edit(job);
        try {
            slurmScript(job);
            ADD_FAILURE() << "written";
        } catch (const platform::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The template is the fuzz target's only judge: it must know a planted line
// from the writer's own.
TEST(FarmScriptTemplate, KnowsAScriptThatRunsMoreThanTheRender) {
    SlurmJob job;
    job.manifest = parseManifest(plainManifest.dump(), "sample/knotwisp-farm.json");
    job.manifest.partition = "render";
    job.outDir = "/shared/shot";
    job.scenePath = "/shared/shot/knotwisp-farm-scene/seq.json";
    job.command = "/opt/bin/knotwisp";
    job.modulePath = "/opt/lib/knotwisp-effect.so";
    const std::string script = slurmScript(job);
    ASSERT_EQ(knotwisp::testing::farmScriptProblem(job, script), "") << script;

    // The last of `from`: values come in the comment first, then on their own lines.
    const std::string copy = job.scenePath;
    const auto replaced = [&](const std::string& from, const std::string& to) {
        const std::size_t at = script.rfind(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? script : script.substr(0, at) + to + script.substr(at + from.size());
    };
    const struct {
        const char* name;
        std::string script;
    } planted[] = {
        {"LineOfItsOwn", replaced("set -euo pipefail\n", "set -euo pipefail\ntouch pwned\n")},
        {"SbatchLineBroken", replaced("#SBATCH --partition=render\n", "#SBATCH --partition=debug\ntouch pwned\n")},
        {"CommandInPartition", replaced("--partition=render", "--partition=render$(touch pwned)")},
        {"UnquotedScene", replaced(copy, "/shared/$(touch pwned)/seq.json")},
        {"QuoteLeftOpen", replaced(copy, "'" + copy)},
        {"CommandAfterRender", replaced(" --progress\n", " --progress; touch pwned\n")},
        {"PatternInLogFolder", replaced("/shared/shot/knotwisp-farm-logs", "/shared/50%j/knotwisp-farm-logs")},
        {"QuoteInLogFolder", replaced("/shared/shot/knotwisp-farm-logs", "/shared/a\" b/knotwisp-farm-logs")},
        {"CarriageReturn", replaced("#SBATCH --ntasks=1\n", "#SBATCH --ntasks=1\r\n")},
        {"OtherScene", replaced(copy, "/shared/shots/seq.json")},
        {"LastLineOpen", script.substr(0, script.size() - 1)},
    };
    for (const auto& p : planted)
        EXPECT_NE(knotwisp::testing::farmScriptProblem(job, p.script), "") << p.name << ":\n" << p.script;
}

}  // namespace
}  // namespace cli::testing

// A farm's manifest comes back from a folder that others can write: any bytes
// are either refused with one InputError, or make a job script whose every
// line is the writer's template with the manifest's values in their places,
// so that the script runs the render and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/farm/farm_manifest.h"
#include "cli/farm/slurm_script.h"
#include "platform/input_error.h"
#include "support/farm_script_check.h"

namespace {

void expectTemplate(const cli::SlurmJob& job) {
    const std::string problem = knotwisp::testing::farmScriptProblem(job, cli::slurmScript(job));
    if (!problem.empty()) {
        std::fprintf(stderr, "the job script is not the template: %s\n", problem.c_str());
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cli::SlurmJob job;
    try {
        job.manifest = cli::parseManifest(std::string(reinterpret_cast<const char*>(data), size),
                                          "/shared/shot/knotwisp-farm.json");
    } catch (const platform::InputError&) {
        return 0;
    }
    job.resources = {job.manifest.cpus, 64L * job.manifest.cpus};

    // Whatever the reader accepts, the writer writes.
    job.outDir = "/shared/shot";
    job.scenePath = job.outDir + "/" + job.manifest.sceneCopy;
    job.command = "/opt/knotwisp/bin/knotwisp";
    job.modulePath = "/opt/knotwisp/lib/knotwisp-effect.so";
    try {
        expectTemplate(job);
    } catch (const platform::InputError& e) {
        std::fprintf(stderr, "an accepted manifest cannot be written: %s\n", e.what());
        __builtin_trap();
    }

    // Paths beside the scene hold anything a path can: the writer refuses
    // what it cannot write, and writes the rest as the template has it.
    const std::string folder = std::filesystem::path(job.manifest.scene).parent_path().string();
    job.outDir = folder + "/out";
    job.scenePath = job.outDir + "/" + job.manifest.sceneCopy;
    job.command = folder + "/bin/knotwisp";
    job.modulePath = folder + "/lib/knotwisp-effect.so";
    try {
        expectTemplate(job);
    } catch (const platform::InputError&) {
    }
    return 0;
}

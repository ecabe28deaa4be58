// The sbatch job-array script of a farm render: one array task per shard,
// each rendering its shard with one worker process per CPU it was given.
#pragma once

#include <string>

#include "cli/farm/farm_manifest.h"
#include "cli/farm/farm_resources.h"

namespace cli {

struct SlurmJob {
    FarmManifest manifest;
    std::string scenePath;       // the farm's copy of the scene, absolute
    std::string outDir;          // absolute: tasks may start anywhere
    std::string command;         // this command's executable, absolute
    std::string modulePath;      // absolute
    TaskResources resources;
};

// DIR/knotwisp-farm.sh, and the folder beside it for the tasks' logs.
std::string slurmScriptPath(const std::string& dir);
std::string slurmLogFolder(const std::string& dir);

// The script's text. Throws InputError naming the value when one cannot be
// written safely (script_values.h): the script runs the render and nothing else.
std::string slurmScript(const SlurmJob& job);

}  // namespace cli

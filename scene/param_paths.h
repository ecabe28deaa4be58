// Parameters by their place in the effect's panel: "Handles > Caps > Style",
// learned from the groups the module opens and closes as it adds them.
#pragma once

#include <string>
#include <vector>

#include "emulator/param_store.h"

namespace scene {

struct ParamPath {
    std::string path;  // group names and the parameter's name joined by " > "
    int index = 0;     // into the parameter store
    bool group = false;
};

// Every parameter and group of the store after the input layer, in panel order.
std::vector<ParamPath> paramPaths(const emulator::ParamStore& store);

// The index of the parameter at `path` (in the panel's spelling), or -1.
int paramIndex(const emulator::ParamStore& store, const std::string& path);

// A path as a user may space it ("Handles>Caps > Style") in the panel's spelling.
std::string normalizedPath(const std::string& given);

}  // namespace scene

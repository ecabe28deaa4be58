// The names a scene may give the module's parameters: each one's path in the
// panel as the module defines it, and the paths under the names the panel may
// show instead (the effect renames some as other values change).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene/param_paths.h"
#include "emulator/host.h"

namespace scene {

class ParamNames {
public:
    // The parameters of `store`; the module at `modulePath` (none: defined
    // names only) is asked for shown names when a name is not a defined one.
    explicit ParamNames(const emulator::ParamStore& store, std::string modulePath = {});

    // The parameter or group at `given` (spaced as a user may), or null.
    const ParamPath* find(const std::string& given);

    // The settable paths nearest to `given`: where its last part is exactly a
    // parameter's name, every such parameter; else the closest few.
    std::vector<std::string> nearest(const std::string& given) const;

private:
    void learnShownNames();

    std::string modulePath_;
    std::vector<ParamPath> paths_;
    std::map<std::string, std::size_t> shown_;  // a shown path -> its entry in paths_
    bool learned_ = false;
};

}  // namespace scene

// The stand-in effect, loaded and applied to a small layer, and the violations it leaves.
#pragma once

#include <memory>
#include <string>

#include "emulator/host.h"
#include "emulator/layers/layer.h"

namespace emulator::testing {

// Index of the parameter whose choice picks the rule to break: 1 breaks none, 2 drops a failed
// check-in, 3 changes the parameter array.
inline constexpr int misstep = 1;

inline ParamValue choice(int c) {
    ParamValue v;
    v.number = c;
    return v;
}

// The layer is set before apply, so the effect is applied with its 8 by 8 layer already in place.
inline std::unique_ptr<Host> appliedStandIn(const char* path) {
    auto host = std::make_unique<Host>(path);
    auto layer = std::make_shared<Layer>();
    layer->width = layer->height = 8;
    host->services().setLayer(layer);
    host->apply();
    return host;
}

// Matches part of a message, so tests need not spell out the rest.
inline bool recorded(Host& host, const std::string& part) {
    for (const std::string& v : host.services().violations())
        if (v.find(part) != std::string::npos) return true;
    return false;
}

inline std::string all(Host& host) {
    std::string out;
    for (const std::string& v : host.services().violations()) out += "\n  " + v;
    return out;
}

}  // namespace emulator::testing

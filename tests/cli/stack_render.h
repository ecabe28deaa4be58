// Frame 0 of a scene rendered by the effect stack in this process, and the
// byte comparisons that hold one way of writing a scene to another.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "scene/effect_stack.h"
#include "scene/scene.h"

namespace cli::testing {

inline emulator::OwnedWorld renderFrame(const std::string& text) {
    const scene::Scene s = scene::parseScene(text, "scene.json", ".", "scene");
    scene::EffectStack stack(KNOTWISP_MODULE_PATH, s, 1);
    return stack.render(0);
}

inline const unsigned char* pixelAt(const emulator::OwnedWorld& w, int x, int y) {
    return reinterpret_cast<const unsigned char*>(w.world().data) + static_cast<std::ptrdiff_t>(y) * w.world().rowbytes +
           static_cast<std::ptrdiff_t>(x) * w.pixelSize();
}

inline bool samePixel(const emulator::OwnedWorld& a, const emulator::OwnedWorld& b, int x, int y) {
    return std::memcmp(pixelAt(a, x, y), pixelAt(b, x, y), static_cast<std::size_t>(a.pixelSize())) == 0;
}

// Every pixel's bytes, at any depth; row padding is not compared.
inline bool sameBytes(const emulator::OwnedWorld& a, const emulator::OwnedWorld& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!samePixel(a, b, x, y)) return false;
    return true;
}

}  // namespace cli::testing

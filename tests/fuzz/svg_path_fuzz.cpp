// SVG path data from scene files: any text is either masks or an SvgPathError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "emulator/layers/svg_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto shapes = emulator::parseSvgPath(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& s : shapes)
            if (s.vertices.empty()) __builtin_trap();  // every shape has at least its start point
    } catch (const emulator::SvgPathError&) {
    }
    return 0;
}

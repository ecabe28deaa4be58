// SVG files named by scenes: any bytes are either a drawing or an InputError,
// and every shape in a drawing draws something.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/input_error.h"
#include "scene/svg/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const scene::svg::Drawing drawing =
            scene::svg::parseSvg(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.svg");
        if (!(drawing.width > 0 && drawing.height > 0)) __builtin_trap();
        for (const auto& s : drawing.shapes)
            if (s.segmentCount() == 0) __builtin_trap();
    } catch (const platform::InputError&) {
    }
    return 0;
}

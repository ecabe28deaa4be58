// SVG path data ("M10 10 h20 a5 5 0 0 1 5 5 z ...") turned into mask shapes.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/layers/path_shape.h"

namespace emulator {

class SvgPathError : public std::runtime_error {
public:
    SvgPathError(std::size_t position, const std::string& message);

    // 0-based character offset into the path data where parsing stopped.
    std::size_t position() const { return position_; }
    const std::string& message() const { return message_; }

private:
    std::size_t position_;
    std::string message_;
};

// One shape per subpath, in order. Quadratics and arcs come back as cubics;
// empty or blank data gives no shapes. Throws SvgPathError on malformed data.
std::vector<PathShape> parseSvgPath(std::string_view data);

}  // namespace emulator

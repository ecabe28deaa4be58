// An SVG file whose one path sits `levels` groups deep: the input that tells a
// reader's nesting limit from a stack that would overflow.
#pragma once

#include <string>

inline std::string nestedGroupsSvg(int levels) {
    std::string s = "<svg width='4' height='4'>";
    for (int i = 0; i < levels; ++i) s += "<g>";
    s += "<path d='M0 0 L1 1'/>";
    for (int i = 0; i < levels; ++i) s += "</g>";
    return s + "</svg>";
}

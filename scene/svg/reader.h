// An SVG file read as the masks of a layer: every drawable shape in document
// order, each subpath its own shape, in the file's own pixels (its width and
// height, with the root viewBox mapped onto them). The XML is parsed by
// pugixml with no entity expansion; nothing the file names is ever loaded.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulator/layers/path_shape.h"

namespace scene::svg {

struct Drawing {
    double width = 0;   // the file's own size in pixels
    double height = 0;
    std::vector<emulator::PathShape> shapes;
    int emptySubpaths = 0;                            // lone move-tos, dropped
    std::vector<std::pair<std::string, int>> skipped;  // elements that carry no path: kind, count
};

// Bounds on what one file may ask for.
constexpr std::size_t maxFileBytes = 16u << 20;
constexpr int maxDepth = 256;
constexpr std::size_t maxShapes = 100000;

// Reads the file at `path`; messages name it `label`. Throws InputError
// ("LABEL:LINE:COLUMN: ..." where a place in the file is at fault).
Drawing readSvgFile(const std::string& path, const std::string& label);

// The file's text, read as readSvgFile reads it (up to the same size).
std::string readSvgText(const std::string& path, const std::string& label);
Drawing parseSvg(std::string_view text, const std::string& label);

// "skipped elements that carry no path: 2 text, 1 image"; empty when none were.
std::string skippedSummary(const Drawing& drawing);

}  // namespace scene::svg

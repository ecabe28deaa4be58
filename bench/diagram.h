// The diagrams the benchmarks render: a mask of many vertices or a line of text
// in the effect's default look with the original path on, as a scene for the
// command, as the bare cairo calls of its marks (the floor), and as an SVG file
// for a peer renderer. All three draw the same vertices, handles, caps and path.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "hostapi/pf_records.h"

namespace bench {

// The default look (as the effect's parameters start), with the original path on.
struct DiagramLook {
    double vertexSize = 5;      // Diamond
    double vertexStroke = 0;
    double handleWidth = 3;
    double capSize = 3;         // Circle, in the handle colour
    double capStroke = 0;
    double pathWidth = 1;
    const char* color = "#ffffff";  // vertices, handles, caps and path
};

struct Diagram {
    int width = 0;
    int height = 0;
    // The paths as the effect sees them: the mask open, text outlines closed.
    std::vector<std::vector<PF_PathVertex>> paths;
    bool text = false;
};

// An open mask of `vertices` smooth vertices winding over the whole frame.
Diagram maskDiagram(int vertices, int width, int height);
// One line of text across the frame, its glyph outlines as the emulator makes them.
Diagram textDiagram(int width, int height);

// The scene that renders `diagram` at `depth` bits, the same picture in each of
// `frames` frames from frame 0.
std::string sceneJson(const Diagram& diagram, int depth, int frames = 1);

// Only the cairo calls of the diagram's marks and path, all on `cr`.
void drawFloor(cairo_t* cr, const Diagram& diagram);

// The same diagram as an SVG document of the frame's size.
std::string diagramSvg(const Diagram& diagram);

}  // namespace bench

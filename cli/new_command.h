// `knotwisp new`: writes a starter scene, animated so that the whole diagram
// is complete at a chosen frame.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

struct NewOptions {
    std::string svg;       // an SVG file to draw, instead of text
    std::string text;
    std::string font = "DejaVu Sans Bold";
    long duration = 0;     // frames of the scene, the last quarter holding the finished diagram; 0: two seconds
    double seconds = 0;    // the same in seconds, round(seconds x fps) frames; 0: --duration's
    std::string size;      // "WIDTHxHEIGHT", "720p", "1080p" or "4k"; empty: the starter's own
    double fps = 0;        // 0: 24
    std::string output;    // empty: NAME.json in the current folder
    bool force = false;    // replace an existing file
    std::string plugin;
};

CLI::App* addNewCommand(CLI::App& app, NewOptions& options);
// Writes the scene; the exit status.
int runNew(const NewOptions& options);

}  // namespace cli

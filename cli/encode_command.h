// `knotwisp encode`: a complete sequence of frames (a farm's, or any folder's)
// made into a clip, encoded as `render --format` encodes one.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

struct EncodeOptions {
    std::string framesDir;
    std::string format;  // mov, webm, mp4 or gif
    std::string outDir;  // empty: the frames' folder
    double fps = 0;      // 0: the farm manifest's
    std::string frames;  // "A-B"; empty: the manifest's, or every frame of the folder
    std::string name;    // empty: the one sequence in the folder
};

CLI::App* addEncodeCommand(CLI::App& app, EncodeOptions& options);

// Exit status: 0 done, 1 ffmpeg failed, 2 bad input (missing frames among it).
int runEncode(const EncodeOptions& options);

}  // namespace cli

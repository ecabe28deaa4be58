// What each clip format asks of ffmpeg: the codec, its pixel format and, for
// formats without alpha or with a palette, the filters on the way.
#pragma once

#include <string>
#include <vector>

namespace frames {

struct ClipInput {
    int width = 0, height = 0;
    std::string rate;     // frames per second as a ratio, "24000/1001"
    bool sixteen = false; // 16 bits per channel instead of 8
};

// ffmpeg's arguments after the program's name: raw frames from its standard
// input, the clip written to `output` in `format` (mov, webm, mp4 or gif).
std::vector<std::string> encoderArguments(const std::string& format, const ClipInput& input, const std::string& output);

}  // namespace frames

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
    bool part = false;    // one part of a clip, joined to the others afterwards
    int threads = 4;      // for the encoders that take a number (VP9, H.264)
};

// ffmpeg's arguments after the program's name: raw frames from its standard
// input, the clip written to `output` in `format` (mov, webm, mp4 or gif).
std::vector<std::string> encoderArguments(const std::string& format, const ClipInput& input, const std::string& output);

// ffmpeg's arguments for one clip of `format` in `output` made of the parts
// its standard input lists (ffmpeg's concat list), copied without re-encoding.
std::vector<std::string> joinerArguments(const std::string& format, const std::string& output);

}  // namespace frames

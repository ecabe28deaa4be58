// Which frames to render: one frame or an inclusive run of them.
#pragma once

#include <string>
#include <vector>

namespace scene {

struct FrameRange {
    long first = 0;
    long last = 0;

    long count() const { return last - first + 1; }
    std::vector<long> frames() const;
    std::string text() const;  // "12" or "0-47"
};

// The largest frame number the command renders; file names stay within reach.
constexpr long maxFrameNumber = 9999999;

// "A" or "A-B" with 0 <= A <= B; throws InputError naming the option.
FrameRange parseFrameRange(const std::string& text, const std::string& option = "--frames");

// Throws InputError naming the option and the scene's frames unless every
// frame `asked` for is one of them.
void requireWithin(const FrameRange& asked, const FrameRange& sceneFrames, const std::string& option = "--frames");

}  // namespace scene

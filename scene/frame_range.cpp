#include "scene/frame_range.h"

#include <cctype>

#include "platform/input_error.h"

namespace scene {

namespace {

bool parseFrame(const std::string& text, long& frame) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    frame = std::stol(text);
    return frame <= maxFrameNumber;
}

}  // namespace

std::vector<long> FrameRange::frames() const {
    std::vector<long> all;
    for (long f = first; f <= last; ++f) all.push_back(f);
    return all;
}

std::string FrameRange::text() const {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

FrameRange parseFrameRange(const std::string& text, const std::string& option) {
    const std::string expected = "expected a frame number or a range FIRST-LAST of frame numbers from 0 to " +
                                 std::to_string(maxFrameNumber) + ", e.g. 12 or 0-47";
    FrameRange range;
    const std::size_t dash = text.find('-');
    const bool ok = dash == std::string::npos
                        ? parseFrame(text, range.first) && (range.last = range.first, true)
                        : parseFrame(text.substr(0, dash), range.first) && parseFrame(text.substr(dash + 1), range.last);
    if (!ok) throw platform::InputError(option + " " + text + ": " + expected);
    if (range.last < range.first)
        throw platform::InputError(option + " " + text + ": the last frame comes before the first; " + expected);
    return range;
}

void requireWithin(const FrameRange& asked, const FrameRange& sceneFrames, const std::string& option) {
    if (asked.first >= sceneFrames.first && asked.last <= sceneFrames.last) return;
    const bool none = asked.last < sceneFrames.first || asked.first > sceneFrames.last;
    throw platform::InputError(option + " " + asked.text() + ": " + (none ? "none" : "some") +
                               " of these frames are in the scene, whose frames are " + sceneFrames.text() +
                               "; give frames within " + sceneFrames.text());
}

}  // namespace scene

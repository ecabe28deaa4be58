// A folder's numbered frames (NAME_0000.png ...) as `encode` takes them: the
// sequence's name, its frames and which of them are missing.
#pragma once

#include <string>
#include <vector>

#include "scene/frame_range.h"

namespace cli {

struct FrameSequence {
    std::string name;
    std::string extension;  // "png" or "exr"
    scene::FrameRange frames;
    std::vector<long> missing;

    std::string file(long frame) const;  // NAME_FFFF.EXT
};

// The frames in `dir` named `name` (empty: the one name the folder's frames
// have), from the lowest number found to the highest, or `frames` when given.
// Throws InputError naming the folder when it holds no frames, or frames of
// more than one name and none is given.
FrameSequence findFrameSequence(const std::string& dir, const std::string& name, const std::string& frames);

// The same sequence with its name, type and frames known (a farm's manifest gives them).
FrameSequence knownFrameSequence(const std::string& dir, const std::string& name, const std::string& extension,
                                 const scene::FrameRange& frames);

}  // namespace cli

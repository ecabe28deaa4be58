// Frames an earlier render left in the output folder: files named as this
// scene's frames whose numbers lie outside the scene's frame range. Frames
// inside the range are never stale, whoever rendered them (other shards,
// --frames), and no other file is ever counted or removed.
#pragma once

#include <string>
#include <vector>

#include "scene/frame_range.h"
#include "frames/image_writer.h"

namespace frames {

// The stale frames in `dir`, by file name, in frame order.
std::vector<std::string> staleFrames(const std::string& dir, const std::string& name, FrameFileType type,
                                     const scene::FrameRange& sceneFrames);

// Removes them; returns how many went. Throws InputError naming a file that cannot go.
std::size_t removeStaleFrames(const std::string& dir, const std::vector<std::string>& stale);

// "note: 50 frames in out/ lie outside this scene's frames 0-9 (demo_0010.png to
// demo_0059.png), left by an earlier render; --clean removes them".
std::string staleFramesNote(const std::vector<std::string>& stale, const std::string& dir, const scene::FrameRange& range);

}  // namespace frames

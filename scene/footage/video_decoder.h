// A video file's frames in order, decoded by ffmpeg into RGBA on a pipe.
#pragma once

#include <memory>
#include <string>

#include "platform/child_process.h"
#include "emulator/layers/png_image.h"

namespace scene::footage {

class VideoDecoder {
public:
    // Throws emulator::ImageError when ffmpeg is missing or cannot read the file.
    explicit VideoDecoder(const std::string& path);
    ~VideoDecoder();

    // Frame `index` from 0, or the last frame when the video ends before it;
    // false when it has no frames. Going back restarts the decoder.
    bool frame(long index, emulator::RgbaImage& image);
    // The last frame index seen (after a call that reached the end: the count - 1).
    long lastIndex() const { return index_; }
    bool ended() const { return ended_; }

private:
    void restart();
    bool next();

    std::string path_;
    std::unique_ptr<platform::ChildProcess> ffmpeg_;
    emulator::RgbaImage image_;
    long index_ = -1;
    bool ended_ = false;
};

}  // namespace scene::footage

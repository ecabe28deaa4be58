// Footage an image layer shows: one still (PNG or JPEG), a numbered image
// sequence ("plate_####.png") or a video file decoded through ffmpeg. Frame n
// of the scene shows frame n - start of the footage; before the first frame
// it shows the first, past the last it holds the last.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/layers/png_image.h"

namespace scene::footage {

class VideoDecoder;

class Footage {
public:
    // Opens `given` (relative to `baseDir`) and reads its first frame. Throws
    // emulator::ImageError naming the file.
    Footage(const std::string& given, const std::filesystem::path& baseDir, long start);
    ~Footage();

    bool moves() const { return kind_ != Kind::Still; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The footage frame scene frame `frame` shows (its index from 0).
    long indexFor(long frame) const;
    // That frame's pixels. Throws emulator::ImageError naming the file or frame.
    const emulator::RgbaImage& frame(long sceneFrame);

    // Decodes every frame the scene frames `first` to `last` show, so a
    // missing or unreadable one is found before anything renders.
    void check(long first, long last);

    // The files it reads: the still or video, or every file of the sequence.
    std::vector<std::filesystem::path> files() const;

private:
    enum class Kind { Still, Sequence, Video };
    std::string sequenceFile(long index) const;

    Kind kind_ = Kind::Still;
    std::string given_;
    std::filesystem::path path_;
    long start_ = 0;
    // Sequences: the pattern split around its run of '#', the first number and the count.
    std::string prefix_, suffix_;
    int digits_ = 0;
    long firstNumber_ = 0;
    long count_ = 1;
    int width_ = 0, height_ = 0;   // of the first frame; every frame must match
    emulator::RgbaImage current_;  // the one frame held decoded
    long currentIndex_ = -1;
    std::unique_ptr<VideoDecoder> video_;
};

}  // namespace scene::footage

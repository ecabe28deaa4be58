#include "scene/footage/video_decoder.h"

#include <cstdlib>
#include <cstring>

#include "platform/input_error.h"

namespace scene::footage {

namespace {

// ffmpeg's last words on one line, so the message stays one line.
std::string lastWords(const platform::ChildProcess& ffmpeg) {
    std::string text = ffmpeg.errorTail(2);
    for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "; ");
    return text;
}

}  // namespace

VideoDecoder::VideoDecoder(const std::string& path) : path_(path) { restart(); }

VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::restart() {
    const auto ffmpeg = platform::findProgram("ffmpeg");
    if (!ffmpeg)
        throw emulator::ImageError(path_ + ": video footage is decoded by ffmpeg, which is not on the PATH; "
                                           "install it (Debian: apt install ffmpeg)");
    ffmpeg_.reset();
    try {
        // PAM frames carry their own size, so a rotated or resized stream still parses.
        platform::ChildOptions decoder;
        decoder.output = true;
        ffmpeg_ = std::make_unique<platform::ChildProcess>(
            std::vector<std::string>{*ffmpeg, "-v", "error", "-nostdin", "-i", path_, "-map", "0:v:0", "-fps_mode",
                                     "passthrough", "-pix_fmt", "rgba", "-c:v", "pam", "-f", "image2pipe", "-"},
            decoder);
    } catch (const platform::RenderFailure& e) {
        throw emulator::ImageError(path_ + ": " + e.what());
    }
    index_ = -1;
    ended_ = false;
}

bool VideoDecoder::next() {
    std::string header;
    char c;
    while (header.size() < 512 && header.find("ENDHDR\n") == std::string::npos) {
        if (!ffmpeg_->read(&c, 1)) break;
        header += c;
    }
    if (header.empty()) {
        const int status = ffmpeg_->wait();
        if (status != 0)
            throw emulator::ImageError(path_ + ": ffmpeg cannot decode it (exit status " + std::to_string(status) +
                                       "): " + lastWords(*ffmpeg_));
        ended_ = true;
        return false;
    }
    long width = 0, height = 0, depth = 0;
    std::size_t at = 0;
    while (at < header.size()) {
        const std::size_t end = header.find('\n', at);
        const std::string line = header.substr(at, end - at);
        at = end == std::string::npos ? header.size() : end + 1;
        const auto value = [&](const char* key) { return std::strtol(line.c_str() + std::strlen(key), nullptr, 10); };
        if (line.rfind("WIDTH ", 0) == 0) width = value("WIDTH ");
        else if (line.rfind("HEIGHT ", 0) == 0) height = value("HEIGHT ");
        else if (line.rfind("DEPTH ", 0) == 0) depth = value("DEPTH ");
    }
    if (header.rfind("P7\n", 0) != 0 || depth != 4 || width <= 0 || height <= 0 || width > emulator::maxImageSide ||
        height > emulator::maxImageSide)
        throw emulator::ImageError(path_ + ": ffmpeg gave frame " + std::to_string(index_ + 1) +
                                   " in a form this command does not read");
    image_.width = static_cast<int>(width), image_.height = static_cast<int>(height);
    image_.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    if (!ffmpeg_->read(image_.rgba.data(), image_.rgba.size()))
        throw emulator::ImageError(path_ + ": ffmpeg stopped in the middle of frame " + std::to_string(index_ + 1) +
                                   ": " + lastWords(*ffmpeg_));
    ++index_;
    return true;
}

bool VideoDecoder::frame(long index, emulator::RgbaImage& image) {
    if (index < index_) restart();
    while (index_ < index && !ended_)
        if (!next()) break;
    if (index_ < 0) return false;
    image = image_;
    return true;
}

}  // namespace scene::footage

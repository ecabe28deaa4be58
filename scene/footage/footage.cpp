#include "scene/footage/footage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "scene/footage/jpeg_reader.h"
#include "scene/footage/video_decoder.h"

namespace scene::footage {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool isVideo(const std::string& ext) {
    static const char* const videos[] = {".mp4", ".mov", ".m4v", ".mkv", ".webm", ".avi", ".mxf", ".gif"};
    return std::find(std::begin(videos), std::end(videos), ext) != std::end(videos);
}

// A PNG or JPEG by its extension. Throws emulator::ImageError.
emulator::RgbaImage readStill(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".jpg" || ext == ".jpeg") return readJpeg(path);
    if (ext == ".png") return emulator::readPng(path);
    throw emulator::ImageError(path + ": \"" + ext + "\" is not footage this command reads; expected .png, .jpg, "
                                      "an image sequence (\"plate_####.png\") or a video (.mp4, .mov, .webm, ...)");
}

}  // namespace

Footage::Footage(const std::string& given, const fs::path& baseDir, long start)
    : given_(given), path_(baseDir / given), start_(start) {
    const std::string file = path_.filename().string();
    const std::size_t hashes = file.find('#');
    if (hashes != std::string::npos) {
        kind_ = Kind::Sequence;
        const std::size_t end = file.find_first_not_of('#', hashes);
        digits_ = static_cast<int>((end == std::string::npos ? file.size() : end) - hashes);
        prefix_ = file.substr(0, hashes);
        suffix_ = end == std::string::npos ? "" : file.substr(end);
        if (suffix_.find('#') != std::string::npos)
            throw emulator::ImageError(given + ": an image sequence has one run of '#' for its frame numbers");
        // The numbers present: the sequence runs from the lowest to the highest.
        long lowest = -1, highest = -1;
        std::error_code ec;
        const fs::path dir = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
        for (fs::directory_iterator it(dir, ec), endIt; !ec && it != endIt; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() < prefix_.size() + suffix_.size() + static_cast<std::size_t>(digits_)) continue;
            if (name.compare(0, prefix_.size(), prefix_) != 0) continue;
            if (name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) != 0) continue;
            const std::string number = name.substr(prefix_.size(), name.size() - prefix_.size() - suffix_.size());
            if (number.empty() || number.size() > 9 || !std::all_of(number.begin(), number.end(), ::isdigit)) continue;
            if (static_cast<int>(number.size()) != digits_ && number[0] == '0') continue;
            const long n = std::stol(number);
            lowest = lowest < 0 ? n : std::min(lowest, n);
            highest = std::max(highest, n);
        }
        if (lowest < 0)
            throw emulator::ImageError(given + ": no file of the image sequence exists (looked for " + prefix_ +
                                       std::string(static_cast<std::size_t>(digits_), '0') + suffix_ + " and on)");
        firstNumber_ = lowest;
        count_ = highest - lowest + 1;
        current_ = readStill(sequenceFile(0));
    } else if (isVideo(lowerExtension(file))) {
        kind_ = Kind::Video;
        video_ = std::make_unique<VideoDecoder>(path_.string());
        if (!video_->frame(0, current_)) throw emulator::ImageError(given + ": the video has no frames");
    } else {
        current_ = readStill(path_.string());
    }
    width_ = current_.width, height_ = current_.height;
    currentIndex_ = 0;
}

Footage::~Footage() = default;

std::string Footage::sequenceFile(long index) const {
    char number[32];
    std::snprintf(number, sizeof number, "%0*ld", digits_, firstNumber_ + index);
    return (path_.parent_path() / (prefix_ + number + suffix_)).string();
}

long Footage::indexFor(long frame) const {
    const long index = std::max(0L, frame - start_);
    return kind_ == Kind::Sequence ? std::min(index, count_ - 1) : (kind_ == Kind::Still ? 0 : index);
}

const emulator::RgbaImage& Footage::frame(long sceneFrame) {
    const long index = indexFor(sceneFrame);
    if (index == currentIndex_) return current_;
    if (kind_ == Kind::Sequence) {
        const std::string file = sequenceFile(index);
        std::error_code ec;
        if (!fs::exists(file, ec))
            throw emulator::ImageError(file + ": frame " + std::to_string(index) + " of the image sequence " +
                                       given_ + " is missing");
        current_ = readStill(file);
    } else {
        video_->frame(index, current_);  // past the end: the last frame, held
    }
    if (current_.width != width_ || current_.height != height_)
        throw emulator::ImageError(given_ + ": frame " + std::to_string(index) + " is " +
                                   std::to_string(current_.width) + " x " + std::to_string(current_.height) +
                                   " pixels, the first " + std::to_string(width_) + " x " +
                                   std::to_string(height_));
    currentIndex_ = index;
    return current_;
}

std::vector<fs::path> Footage::files() const {
    if (kind_ != Kind::Sequence) return {path_};
    std::vector<fs::path> all;
    std::error_code ec;
    for (long i = 0; i < count_; ++i)
        if (fs::exists(sequenceFile(i), ec)) all.emplace_back(sequenceFile(i));
    return all;
}

void Footage::check(long first, long last) {
    if (!moves()) return;
    for (long f = first; f <= last; ++f) {
        frame(f);
        if (kind_ == Kind::Video && video_->ended()) break;  // the rest hold the last frame
    }
}

}  // namespace scene::footage

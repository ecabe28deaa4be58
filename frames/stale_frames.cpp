#include "frames/stale_frames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/input_error.h"
#include "frames/render_job.h"

namespace frames {

namespace {

namespace fs = std::filesystem;

std::string folderText(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

}  // namespace

std::vector<std::string> staleFrames(const std::string& dir, const std::string& name, FrameFileType type,
                                     const scene::FrameRange& sceneFrames) {
    const std::string prefix = name + "_";
    const std::string extension = fs::path(frameFileName(name, 0, type)).extension().string();
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= prefix.size() + extension.size() || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        const std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - extension.size());
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        const long frame = std::stol(digits);
        // Only the spelling this command writes: "0012", not "012" or "00012".
        if (frameFileName(name, frame, type) != file) continue;
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        if (frame < sceneFrames.first || frame > sceneFrames.last) found.emplace_back(frame, file);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& f : found) names.push_back(std::move(f.second));
    return names;
}

std::size_t removeStaleFrames(const std::string& dir, const std::vector<std::string>& stale) {
    std::size_t removed = 0;
    for (const std::string& file : stale) {
        std::error_code ec;
        if (fs::remove(fs::path(dir) / file, ec)) ++removed;
        if (ec) throw platform::InputError("--clean: cannot remove " + folderText(dir) + file + ": " + ec.message());
    }
    return removed;
}

std::string staleFramesNote(const std::vector<std::string>& stale, const std::string& dir, const scene::FrameRange& range) {
    const std::size_t n = stale.size();
    std::string note = "note: " + std::to_string(n) + (n == 1 ? " frame" : " frames") + " in " + folderText(dir) +
                       (n == 1 ? " lies" : " lie") + " outside this scene's frames " + range.text() + " (" +
                       stale.front() + (n > 1 ? " to " + stale.back() : "") + "), left by an earlier render; " +
                       "--clean removes " + (n == 1 ? "it" : "them");
    return note;
}

}  // namespace frames

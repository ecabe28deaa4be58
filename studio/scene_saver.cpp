#include "studio/scene_saver.h"

#include <algorithm>

#include "platform/input_error.h"
#include "scene/scene.h"
#include "studio/json_reply.h"
#include "platform/whole_file.h"
#include "studio/request_error.h"

namespace studio {

namespace {

// Gives different spellings of one path the same text, so "./s.json" and "s.json" match in
// writable_; when resolving fails, the path is only tidied, without following links.
std::string canonical(const std::string& path) {
    std::error_code ec;
    const auto c = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return ec ? std::filesystem::absolute(path).lexically_normal().string() : c.string();
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Throws RequestError(500) naming the file and the reason.
void writeAtomically(const std::string& path, const std::string& text) {
    try {
        platform::replaceFile(path, text);
    } catch (const platform::InputError& e) {
        throw RequestError(500, std::string("cannot save ") + e.what());
    }
}

}  // namespace

SceneSaver::SceneSaver(const std::string& sceneFile) : sceneFile_(sceneFile) {
    if (!sceneFile.empty()) writable_.insert(canonical(sceneFile));
}

std::string SceneSaver::sceneFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sceneFile_;
}

void SceneSaver::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
}

std::string SceneSaver::save(const SaveRequest& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) throw RequestError(503, "the studio is closing; nothing more is saved");
    std::string path;
    if (!r.saveAs) {
        if (r.sessionFile.empty())
            throw RequestError(400, "the built-in demo has no file yet; give it a name to save it in " +
                                        r.folder.string());
        path = r.sessionFile;
        if (!writable_.count(canonical(path)))
            throw RequestError(403, path + " is not the scene this studio was started with; it writes only that");
        std::string onDisk;
        try {
            onDisk = scene::readSceneText(path);
        } catch (const platform::InputError&) {
            // A file removed since it was loaded is simply written again.
        }
        if (!onDisk.empty() && onDisk != r.loadedText && !r.replace)
            throw RequestError(409, path + " changed on disk since this page loaded it; save again to replace it");
    } else {
        std::string name = r.name;
        if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
            throw RequestError(400, quoted(r.name) + " holds a control character (a line break, a tab or the like); "
                                                     "give a name of printable characters");
        if (!endsWith(name, ".json")) name += ".json";
        if (!scene::plainFileName(name) || name == ".json")
            throw RequestError(400, quoted(r.name) + " is not a plain file name (no \"/\", no \"..\", not starting with \".\")");
        path = (r.folder / name).string();
        std::error_code ec;
        const bool exists = std::filesystem::exists(path, ec);
        if (exists && !writable_.count(canonical(path)) && !r.replace)
            throw RequestError(409, path + " already exists; save again to replace it");
    }
    writeAtomically(path, r.text);
    writable_.insert(canonical(path));
    sceneFile_ = path;
    return path;
}

}  // namespace studio

#include "cli/farm/scene_copy.h"

#include <filesystem>
#include <map>

#include "cli/farm/file_checksum.h"
#include "platform/input_error.h"
#include "platform/temporary_name.h"
#include "platform/whole_file.h"
#include "scene/scene.h"
#include "scene/scene_files.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* copyFolderName = "knotwisp-farm-scene";
constexpr const char* outsideFolderName = "outside";

bool escapes(const fs::path& relative) {
    return relative.is_absolute() || relative.empty() || *relative.begin() == "..";
}

// Where `given` (as the scene names it) is named in the copy: the same path
// when it stays within the scene's folder, else under outside/ by its absolute path.
fs::path copiedGiven(const std::string& given, const fs::path& baseDir) {
    const fs::path normal = fs::path(given).lexically_normal();
    if (!escapes(normal)) return normal;
    return fs::path(outsideFolderName) / fs::absolute(baseDir / given).lexically_normal().relative_path();
}

void copyInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw platform::InputError(from.string() + ": cannot copy it to " + to.string() + ": " + ec.message());
}

}  // namespace

std::string sceneCopyFolder(const std::string& dir) { return (fs::path(dir) / copyFolderName).string(); }

SceneCopy copyScene(const std::string& scenePath, const std::string& dir) {
    const std::string text = scene::readSceneText(scenePath);
    scene::Json json = scene::parseJson(text, scenePath);
    const fs::path baseDir = fs::path(scenePath).parent_path();
    const scene::SceneFiles named = scene::sceneFiles(json, baseDir);

    const std::string finalFolder = sceneCopyFolder(dir);
    const fs::path staging = platform::temporaryPath(finalFolder);
    std::error_code ec;
    fs::remove_all(staging, ec);
    SceneCopy copy;
    copy.fontFamilies = named.fontFamilies;
    bool rewritten = false;
    std::map<fs::path, fs::path> sources;  // each place in the copy, and what it holds
    try {
        for (const scene::NamedFile& file : named.named) {
            const fs::path given = copiedGiven(file.given, baseDir);
            if (given != fs::path(file.given)) json[file.where] = given.string(), rewritten = true;
            for (const fs::path& source : file.files) {
                const fs::path place = given.parent_path() / source.filename();
                const auto [at, added] = sources.emplace(place, fs::absolute(source).lexically_normal());
                if (!added && at->second != fs::absolute(source).lexically_normal())
                    throw platform::InputError(scenePath + ": " + file.where.to_string() + ": " + source.string() +
                                               " and " + at->second.string() + " would both be copied to " +
                                               place.string() + "; rename one");
                if (!added) continue;
                copyInto(source, staging / place);
                copy.files.push_back(CopiedFile{(fs::path(copyFolderName) / place).string(), ""});
            }
        }
        // The scene keeps its file name: an unnamed scene's frames are named after it.
        const fs::path sceneName = fs::path(scenePath).filename();
        fs::create_directories(staging, ec);
        platform::replaceFile((staging / sceneName).string(), rewritten ? json.dump(2) + "\n" : text);
        copy.scene = (fs::path(copyFolderName) / sceneName).string();
        copy.files.insert(copy.files.begin(), CopiedFile{copy.scene, ""});
        for (CopiedFile& file : copy.files)
            file.sha256 = sha256OfFile((staging / fs::path(file.path).lexically_relative(copyFolderName)).string());
        fs::remove_all(finalFolder, ec);
        fs::rename(staging, finalFolder, ec);
        if (ec) throw platform::InputError(finalFolder + ": cannot put the scene's copy there: " + ec.message());
    } catch (...) {
        fs::remove_all(staging, ec);
        throw;
    }
    return copy;
}

void checkSceneCopy(const std::string& dir, const std::vector<CopiedFile>& files) {
    for (const CopiedFile& file : files) {
        const std::string path = (fs::path(dir) / file.path).string();
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            throw platform::InputError(path + ": the farm's copy of this file is gone; render the scene as a new farm");
        if (sha256OfFile(path) != file.sha256)
            throw platform::InputError(path + ": changed since the farm was submitted (its SHA-256 is not the "
                                       "manifest's): frames rendered from it would not match the others; put "
                                       "it back, or render the scene as a new farm in another folder");
    }
}

ValueProblem copiedPathProblem(std::string_view path) {
    const fs::path p = fs::path(std::string(path));
    if (ValueProblem problem = scriptPathProblem("/" + std::string(path))) return problem;
    const fs::path normal = p.lexically_normal();
    if (p.is_absolute() || normal != p || p.filename().empty() || escapes(normal) || *normal.begin() != copyFolderName ||
        std::distance(normal.begin(), normal.end()) < 2)
        return std::string("not a file of the scene's copy; expected a path inside ") + copyFolderName + "/";
    return std::nullopt;
}

}  // namespace cli

// Where Save may write and how: the scene file the studio was started with,
// or a new file in that scene's folder (Save As), written whole or not at all.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace studio {

struct SaveRequest {
    std::string sessionFile;  // the file the page's scene came from; empty for the demo
    std::string loadedText;   // what that file held when the page loaded it or last saved
    std::string text;         // the scene to write
    bool saveAs = false;      // write a new file `name` in the scene's folder
    std::string name;
    std::filesystem::path folder;  // the scene's folder
    bool replace = false;     // Save As over an existing file, or Save over a file changed on disk
};

class SceneSaver {
public:
    // `sceneFile` is the file given to `serve`; empty for the demo.
    explicit SceneSaver(const std::string& sceneFile);

    // Writes the scene; returns the path written. Throws RequestError: 400 for
    // a name that is not a plain file name or holds a control character, 403 for a file it may not write,
    // 409 when the file exists or changed on disk and `replace` is not set,
    // 500 when the file system refuses.
    std::string save(const SaveRequest& request);

    // The scene file new pages open: the last one saved.
    std::string sceneFile();

    // Once a save under way is done, refuses every later one (503): the
    // studio is ending, and a save it began would be cut off half-way.
    void close();

private:
    std::mutex mutex_;
    std::string sceneFile_;
    bool closed_ = false;
    std::set<std::string> writable_;  // the scene file and the files Save As made
};

}  // namespace studio

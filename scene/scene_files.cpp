#include "scene/scene_files.h"

#include "emulator/layers/font_faces.h"
#include "platform/input_error.h"
#include "scene/footage/footage.h"

namespace scene {

namespace fs = std::filesystem;

namespace {

const char* const defaultFontFamily = "DejaVu Sans";

void addFile(SceneFiles& out, const Json::json_pointer& where, const std::string& given, const fs::path& baseDir) {
    out.named.push_back(NamedFile{where, given, {baseDir / given}});
}

}  // namespace

SceneFiles sceneFiles(const Json& scene, const fs::path& baseDir) {
    SceneFiles out;
    const Json::json_pointer layer("/layer");
    if (!scene.contains(layer) || !scene.at(layer).is_object()) return out;
    const Json& l = scene.at(layer);

    if (l.contains("text") && l["text"].is_object()) {
        const Json& text = l["text"];
        const std::string font = text.contains("font") && text["font"].is_string() ? text["font"].get<std::string>()
                                                                                    : defaultFontFamily;
        if (emulator::namesFontFile(font)) addFile(out, layer / "text" / "font", font, baseDir);
        else out.fontFamilies.push_back(font);
    }
    if (l.contains("svg")) {
        const Json& svg = l["svg"];
        if (svg.is_string()) addFile(out, layer / "svg", svg.get<std::string>(), baseDir);
        else if (svg.is_object() && svg.contains("file") && svg["file"].is_string())
            addFile(out, layer / "svg" / "file", svg["file"].get<std::string>(), baseDir);
    }
    if (l.contains("image") && l["image"].is_string()) {
        const std::string given = l["image"].get<std::string>();
        try {
            // A sequence reads every file its pattern matches.
            const footage::Footage opened(given, baseDir, 0);
            out.named.push_back(NamedFile{layer / "image", given, opened.files()});
        } catch (const emulator::ImageError& e) {
            throw platform::InputError(e.what());
        }
    }
    return out;
}

}  // namespace scene

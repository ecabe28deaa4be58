// Everything a process needs to render frames of one scene: the scene's text
// (so every worker reads the same scene), the command-line overrides and where
// the frames go. Workers receive it as two lines of JSON: the scene first, which
// they read while the command still checks it, then how its frames are made.
#pragma once

#include <string>

#include "frames/image_writer.h"
#include "frames/render_options.h"
#include "scene/scene.h"

namespace frames {

struct RenderJob {
    std::string sceneText;
    std::string sceneLabel;
    std::string baseDir;
    std::string defaultName;
    int depth = 0;                  // overrides the scene's when not 0
    bool transparent = false;       // leaves the scene's background out
    FrameFileType fileType = FrameFileType::Png8;
    ExrEncoding exrEncoding = ExrEncoding::Linear;
    std::string outDir;
    std::string modulePath;
    int iterationThreads = 0;       // 0: the host's default

    // The scene with the overrides applied. Throws InputError.
    scene::Scene scene() const;

    // The scene and its overrides: all that scene() needs.
    scene::Json sceneJson() const;
    // The rest: how frames are rendered and where they go.
    scene::Json settingsJson() const;
    // Throws InputError for lines that are not a job's.
    static RenderJob fromSceneJson(const scene::Json& json);
    void takeSettings(const scene::Json& json);
};

// The job for a scene file, or for the built-in demo when `scenePath` is
// empty; its file type is chosen once the scene's depth is known. Throws
// InputError for a file it cannot read.
RenderJob jobForScene(const std::string& scenePath, int depth, const std::string& outDir, const std::string& plugin);

// The frame files for `format` ("png", "exr", or empty to go by the depth) at
// `depth` bits. Throws InputError for OpenEXR below 32 bits, naming the
// choices as `names` do.
FrameFileType frameFileType(int depth, const std::string& format, const RenderFieldNames& names = {});

// NAME_FFFF.png or NAME_FFFF.exr (at least four digits).
std::string frameFileName(const std::string& name, long frame, FrameFileType type);

}  // namespace frames

// A scene file: the layer, its size and timing, the output's depth and name,
// and the effect's settings. Loading checks everything that does not need the
// module; applying it to a host checks the effect settings against the
// parameters the module defines.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scene/footage/footage_layer.h"
#include "scene/frame_range.h"
#include "scene/scene_effects.h"
#include "scene/scene_json.h"
#include "emulator/host.h"
#include "emulator/layers/layer.h"

namespace scene {

struct Scene {
    std::string label;                // the file as messages name it
    std::filesystem::path baseDir;    // image paths are relative to this
    std::string name;                 // output files are NAME_FFFF.ext
    int width = 0;
    int height = 0;
    double fps = 24;
    FrameRange frames;
    int depth = 8;                    // bits per channel: 8, 16 or 32
    int downsampleX = 1;              // rendered at 1/x by 1/y
    int downsampleY = 1;
    std::shared_ptr<emulator::Layer> layer;
    std::vector<EffectSettings> effects;  // applied in order over the layer; at least one
    PF_Pixel background{0, 0, 0, 0};      // the frames are composited over it; alpha 0: none
    std::shared_ptr<footage::FootageLayer> footage;  // an image layer's footage, placed frame by frame
    std::vector<std::string> warnings;  // input dropped without failing the scene, one line each
};

// Reads and checks a scene file. Throws InputError.
Scene loadScene(const std::string& path);

// A scene file's text as it is on disk. Throws InputError.
std::string readSceneText(const std::string& path);

// The same for scene text: `label` names it in messages, `baseDir` resolves
// image paths and `defaultName` is the name when the scene gives none.
Scene parseScene(const std::string& text, const std::string& label, const std::filesystem::path& baseDir,
                 const std::string& defaultName);

// A frame rate as a scene gives it ("fps"). Throws InputError naming the field.
double readFps(const Field& fps);

// Whether `name` can name output files: no '/', no "..", no leading '.', not empty.
bool plainFileName(const std::string& name);

// The longest scene name, in bytes: the longest file derived from it, a
// frame's temporary name ".NAME_9999999.png.tmp-HOST-PID" with a host name of
// 64 bytes, must stay within the 255 bytes a file name may have.
constexpr std::size_t maxSceneNameBytes = 160;

// The host's pixel format for a depth of 8, 16 or 32 bits.
PF_PixelFormat pixelFormatForDepth(int depth);

}  // namespace scene

#include "scene/demo_scene.h"

namespace scene {

const std::string& demoSceneText() {
    // Kept byte for byte equal to examples/demo.json.
    static const std::string text = R"json({
  "name": "demo",
  "width": 1280, "height": 720, "fps": 24,
  "frames": [0, 47],
  "depth": 8,
  "background": "#1d2433",
  "layer": {
    "type": "text",
    "text": { "string": "Knotwisp", "font": "DejaVu Sans:style=Bold", "size": 200,
              "position": [120, 430], "color": "#8a93a6" }
  },
  "effect": {
    "Vertices > Style": "Circle",
    "Vertices > Size": 4.5,
    "Vertices > Color": "#ff7a1a",
    "Handles > Width": 2,
    "Handles > Length": 160,
    "Handles > Color": "#1e9bff",
    "Handles > Caps > Style": "Diamond",
    "Handles > Caps > Size": 4,
    "Original Path > Enable": true,
    "Original Path > Width": 2.5,
    "Original Path > Color": "#9b7cff",
    "Animation > Enable": true,
    "Animation > Completion": { "keyframes": [[0, 0], [24, 100]] },
    "Animation > Stagger (frames)": 0.12,
    "Source Opacity": 25
  }
}
)json";
    return text;
}

}  // namespace scene

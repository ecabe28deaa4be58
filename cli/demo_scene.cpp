#include "cli/demo_scene.h"

namespace cli {

const std::string& demoSceneText() {
    // Kept byte for byte equal to examples/demo.json.
    static const std::string text = R"json({
  "name": "demo",
  "width": 1280, "height": 720, "fps": 24,
  "frames": [0, 47],
  "depth": 8,
  "layer": {
    "type": "text",
    "text": { "string": "Knotwisp", "font": "DejaVu Sans:style=Bold", "size": 240,
              "position": [95, 445], "color": "#f4f1ea" }
  },
  "effect": {
    "Vertices > Style": "Circle",
    "Vertices > Size": 7,
    "Vertices > Color": "#ff8a3d",
    "Handles > Width": 2,
    "Handles > Color": "#45b8ff",
    "Handles > Caps > Style": "Diamond",
    "Handles > Caps > Size": 5,
    "Original Path > Enable": true,
    "Original Path > Width": 2,
    "Original Path > Color": "#f4f1ea",
    "Animation > Enable": true,
    "Animation > Completion": { "keyframes": [[0, 0], [40, 100]] },
    "Animation > Stagger (frames)": 1.5,
    "Source Opacity": 18
  }
}
)json";
    return text;
}

}  // namespace cli

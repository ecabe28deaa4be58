// When each path of a scene starts and finishes revealing, and when the whole
// diagram is complete. Learned from the effect itself: one render is logged,
// and the times at which it checks out Completion (once per vertex, then once
// per text outline) are laid against Completion's keyframes.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "emulator/host.h"

namespace scene {

// Frames of a reveal: `showsFromStart` before any keyframe, `never` for what
// never shows, and for `complete` `neverChanges` when it holds one state throughout.
constexpr long showsFromStart = LONG_MIN;
constexpr long never = LONG_MAX;
constexpr long neverChanges = LONG_MIN;

struct PathTiming {
    std::string name;        // "outline 3", "mask 1"
    int vertices = 0;        // vertices that get a mark
    int segments = 0;
    long start = never;      // the first frame showing any of it
    long complete = neverChanges;  // the first frame of its final state
};

struct RevealTiming {
    enum class State { Off, Constant, Animated };
    State state = State::Off;
    std::string source;              // "text layer", "mask 2", or empty for a layer passed through
    std::vector<PathTiming> paths;   // text outlines in reading order, or the chosen mask
    bool perPath = true;             // false when a shuffled order hides which path goes when
    std::vector<emulator::Keyframe> keyframes;  // Completion's
    double completion = 100;         // its value without keyframes, or after the last
    double stagger = 0;
    long start = never;              // the whole diagram
    long complete = neverChanges;
};

// Renders the scene's first frame through `host` (with the scene applied) and
// reads the timing off the call log. Throws RenderFailure.
RevealTiming measureRevealTiming(emulator::Host& host, const Scene& scene);

}  // namespace scene

// How a change in the panel becomes a scene setting: values in the form scene
// files write them, and keyframes changed or added at the current frame.
#pragma once

#include "scene/scene_json.h"
#include "emulator/param_store.h"
#include "hostapi/pf_records.h"

namespace studio {

// A parameter value as a scene writes it: a number, true or false, a choice by
// name, "#rrggbb", or a mask number.
scene::Json sceneValue(const PF_ParamDef& def, const emulator::ParamValue& value);

// The setting after `value` is given at `frame`: with keyframes, the keyframe
// at that frame takes the value (keeping its options, its easing), or a new
// linear one is added there; otherwise the setting becomes the value.
// `current` is null when the scene has no setting.
scene::Json editedSetting(const scene::Json* current, double frame, const scene::Json& value);

// Turning animation on keeps the value as one keyframe at `frame`; off keeps
// the value at `frame` for the whole scene.
scene::Json animatedSetting(bool on, double frame, const scene::Json& valueNow);

}  // namespace studio

// Applying a scene to a host: the layer, time base, depth and downsampling,
// then each effect instance with its settings matched to the parameters the
// module defined and checked against them.
#pragma once

#include <cstddef>
#include <string>

#include "scene/scene.h"
#include "emulator/host.h"

namespace scene {

// Gives the host the scene's layer, time base, depth and downsampling, applies
// the effect and sets the parameter values and keyframes of the scene's
// effect instance `instance`. Throws InputError for a setting the module's
// parameters do not take, and emulator::HostError when the effect fails a command.
void applyScene(emulator::Host& host, const Scene& scene, std::size_t instance = 0);

// The parameter index that the setting `key` of effect instance `instance`
// names. Throws InputError when it names no parameter, or a group.
int settingParam(const emulator::ParamStore& params, const Scene& scene, std::size_t instance, const std::string& key);

// Applies the one setting `key` of effect instance `instance` (a value or
// keyframes) to that instance's applied host. Throws InputError, with the
// parameter left as it was, for a value the parameter does not take, and
// emulator::HostError when the effect fails the change.
void applySetting(emulator::Host& host, const Scene& scene, std::size_t instance, const std::string& key);

// Gives parameter `index` the value it has when the scene has no setting for
// it: its default, without keyframes. Throws emulator::HostError when the
// effect fails the change.
void applyNoSetting(emulator::Host& host, int index);

}  // namespace scene

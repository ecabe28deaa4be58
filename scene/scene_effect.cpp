#include "scene/scene_effect.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/input_error.h"
#include "scene/nearest_names.h"
#include "scene/param_describe.h"
#include "scene/param_names.h"
#include "scene/param_paths.h"
#include "scene/scene_color.h"
#include "emulator/host_names.h"
#include "emulator/time_base.h"

namespace scene {

namespace {

std::string choiceList(const std::vector<std::string>& choices) {
    std::vector<std::string> names;
    for (const auto& c : choices)
        if (c != "(-") names.push_back(c);
    return quotedAlternatives(names);
}

emulator::ParamValue readPopup(const Field& field, const PF_ParamDef& def) {
    const auto choices = popupChoices(def);
    const std::string expectation = "one of " + choiceList(choices) + " (or its number from 1 to " +
                                    std::to_string(choices.size()) + ")";
    int choice = 0;
    if (field.json().is_string()) {
        const std::string name = field.string();
        const auto it = std::find(choices.begin(), choices.end(), name);
        if (name == "(-") field.fail("\"(-\" is a separator, not a choice; expected " + expectation);
        if (it == choices.end()) field.fail(shown(field.json()) + " is not a choice; expected " + expectation);
        choice = static_cast<int>(it - choices.begin()) + 1;
    } else if (field.json().is_number()) {
        choice = static_cast<int>(field.integerIn(1, static_cast<long>(choices.size())));
        if (choices[choice - 1] == "(-")
            field.fail("choice " + std::to_string(choice) + " is a separator; expected " + expectation);
    } else {
        field.expected(expectation);
    }
    return {static_cast<double>(choice), {}};
}

emulator::ParamValue readValue(const Field& field, const PF_ParamDef& def, std::size_t maskCount) {
    emulator::ParamValue value;
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: value.number = field.numberIn(def.u.fs_d.valid_min, def.u.fs_d.valid_max); break;
        case PF_Param_CHECKBOX: value.number = field.boolean() ? 1 : 0; break;
        case PF_Param_POPUP: value = readPopup(field, def); break;
        case PF_Param_COLOR: value.color = readColor(field, false); break;
        case PF_Param_PATH: {
            if (maskCount == 0) field.fail("the layer has no masks; add some under layer.masks to choose one");
            value.number = static_cast<double>(field.integerIn(1, static_cast<long>(maskCount)));
            break;
        }
        default: field.fail("a " + emulator::paramTypeName(def.param_type) + " parameter cannot be set from a scene");
    }
    return value;
}

std::vector<emulator::Keyframe> readKeyframes(const Field& field, const PF_ParamDef& def, std::size_t maskCount,
                                              const std::string& path) {
    field.requireObject({"keyframes"});
    if (def.flags & PF_ParamFlag_CANNOT_TIME_VARY)
        field.fail("\"" + path + "\" cannot be keyframed; it holds one value for the whole render");
    const Field list = field["keyframes"];
    list.requireArray(1, 100000, "a list of keyframes [frame, value]");
    std::vector<emulator::Keyframe> keyframes;
    std::set<double> frames;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Field key = list[i];
        key.requireArray(2, 2, "a keyframe [frame, value]");
        const double frame = key[0].numberIn(-1e7, 1e7);
        if (!frames.insert(frame).second) key[0].fail("a second keyframe at frame " + numberText(frame));
        keyframes.push_back({frame, readValue(key[1], def, maskCount)});
    }
    return keyframes;
}

void check(PF_Err err, const std::string& what) {
    if (err) throw emulator::HostError("the effect failed " + what + ": " + emulator::errorName(err), err);
}

Field settingField(const Scene& scene, std::size_t instance, const std::string& key) {
    const EffectSettings& settings = scene.effects.at(instance);
    return Field(settings.settings, scene.label, settings.path)[key];
}

// The parameter a setting's key names: its path as the panel spells paths, or
// a name the panel shows for it.
ParamPath findSetting(ParamNames& names, const emulator::ParamStore& params, const Field& field,
                      const std::string& key) {
    const ParamPath* found = names.find(key);
    if (!found)
        field.fail("the effect has no parameter \"" + key + "\"; nearest: " + quotedAlternatives(names.nearest(key)));
    if (found->group)
        field.fail("\"" + found->path + "\" is a group; set the parameters in it, e.g. \"" + found->path +
                   " > ...\"");
    if (field.json().is_array()) {
        if (params.definition(found->index).param_type == PF_Param_COLOR)
            if (const auto hint = colorListHint(field.json())) field.fail(*hint);
        const std::string given = field.json().dump();
        field.fail("a list is not a value; to keyframe \"" + found->path + "\" write {\"keyframes\": " +
                   (given.size() <= 60 ? given : "[[frame, value], ...]") + "}");
    }
    return *found;
}

}  // namespace

void applyScene(emulator::Host& host, const Scene& scene, std::size_t instance) {
    emulator::HostServices& services = host.services();
    services.setLayer(scene.layer);
    services.settings().timeBase = emulator::TimeBase::fromFps(scene.fps);
    services.settings().pixelFormat = pixelFormatForDepth(scene.depth);
    services.settings().downsampleX = PF_RationalScale{1, static_cast<A_u_long>(scene.downsampleX)};
    services.settings().downsampleY = PF_RationalScale{1, static_cast<A_u_long>(scene.downsampleY)};
    host.apply();
    for (const auto& item : scene.effects.at(instance).settings.items()) applySetting(host, scene, instance, item.key());
}

int settingParam(const emulator::ParamStore& params, const Scene& scene, std::size_t instance, const std::string& key) {
    ParamNames names(params);
    return findSetting(names, params, settingField(scene, instance, key), key).index;
}

void applySetting(emulator::Host& host, const Scene& scene, std::size_t instance, const std::string& key) {
    emulator::HostServices& services = host.services();
    const Field field = settingField(scene, instance, key);
    ParamNames names(services.params(), host.modulePath());
    const ParamPath found = findSetting(names, services.params(), field, key);
    const PF_ParamDef& def = services.params().definition(found.index);
    const std::size_t masks = scene.layer->masks.size();
    if (field.json().is_object()) {
        check(host.setKeyframes(found.index, readKeyframes(field, def, masks, found.path)),
              "to take keyframes for \"" + found.path + "\"");
    } else {
        check(host.setValue(found.index, readValue(field, def, masks)), "to take \"" + found.path + "\"");
    }
}

}  // namespace scene

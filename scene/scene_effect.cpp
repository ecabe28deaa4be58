#include "scene/scene_effect.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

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

using Side = emulator::KeySide;

const char* sideName(std::size_t i) { return i == 0 ? "way in" : "way out"; }

Side::Kind readInterpolation(const Field& field, std::size_t side) {
    const std::string expectation = side == 0 ? "\"linear\" or \"ease\"" : "\"linear\", \"ease\" or \"hold\"";
    if (!field.json().is_string()) field.expected(expectation);
    const std::string name = field.string();
    if (name == "linear") return Side::Kind::Linear;
    if (name == "ease") return Side::Kind::Ease;
    if (name == "hold" && side == 1) return Side::Kind::Hold;
    if (name == "hold")
        field.fail("\"hold\" is a keyframe's way out (it holds the value until the next keyframe); its way in is " +
                   expectation);
    field.fail(shown(field.json()) + " is not an interpolation; expected " + expectation);
}

// A keyframe's options, [frame, value, OPTIONS]: its way in and way out.
// "interpolation" names both sides ("hold" the way out, the way in staying
// linear) or each, [in, out]; "ease" gives the influences in percent and
// "speed" the speeds in value per frame, [in, out], null for a side they leave
// as it is. Without "interpolation" a side is eased when "ease" or "speed"
// gives it a number, linear otherwise.
void readKeyOptions(const Field& options, const PF_ParamDef& def, const std::string& path, emulator::Keyframe& key) {
    options.requireObject({"interpolation", "ease", "speed"});
    const bool slider = def.param_type == PF_Param_FLOAT_SLIDER;
    if (!slider && def.param_type != PF_Param_COLOR) {
        // Popups, checkboxes and masks hold between keyframes whatever is asked.
        const bool holds = options.has("interpolation") && options["interpolation"].json() == "hold";
        const char* kind = def.param_type == PF_Param_POPUP      ? "a popup"
                           : def.param_type == PF_Param_CHECKBOX ? "a checkbox"
                                                                 : "a mask choice";
        for (const char* name : {"interpolation", "ease", "speed"})
            if (options.has(name) && !(holds && std::string(name) == "interpolation"))
                options[name].fail("\"" + path + "\" is " + kind + ": its keyframes hold until the next, and take "
                                   "no interpolation but \"hold\"");
        key.out.kind = holds ? Side::Kind::Hold : Side::Kind::Linear;
        return;
    }
    Side* sides[] = {&key.in, &key.out};
    const auto pair = [&](const char* name, const std::string& what) {
        const Field list = options[name];
        list.requireArray(2, 2, "[in, out]: " + what + " of the way in and the way out, null for a side left as it is");
        return list;
    };
    bool named = false;
    if (options.has("interpolation")) {
        named = true;
        const Field given = options["interpolation"];
        if (given.json().is_array()) {
            given.requireArray(2, 2, "[in, out], each \"linear\" or \"ease\" (and \"hold\" for the way out)");
            for (std::size_t i = 0; i < 2; ++i) sides[i]->kind = readInterpolation(given[i], i);
        } else if (given.json().is_string()) {
            const Side::Kind kind = readInterpolation(given, 1);
            key.in.kind = kind == Side::Kind::Hold ? Side::Kind::Linear : kind;
            key.out.kind = kind;
        } else {
            given.expected("\"linear\", \"ease\" or \"hold\", or [in, out]");
        }
    }
    std::optional<Field> ease, speed;
    if (options.has("ease")) ease = pair("ease", "the influences in percent (0.1 to 100)");
    if (options.has("speed")) {
        speed = pair("speed", "the speeds in value per frame");
        if (!slider)
            options["speed"].fail("a colour eases each channel to speed 0 and takes no \"speed\"; give \"ease\" "
                                  "alone");
    }
    for (std::size_t i = 0; i < 2; ++i) {
        Side& side = *sides[i];
        const bool influenceGiven = ease && !(*ease)[i].json().is_null();
        const bool speedGiven = speed && !(*speed)[i].json().is_null();
        if (!named && (influenceGiven || speedGiven)) side.kind = Side::Kind::Ease;
        if (side.kind != Side::Kind::Ease) {
            const std::string kind = side.kind == Side::Kind::Hold ? "holds" : "is linear";
            const std::string problem =
                "the keyframe's " + std::string(sideName(i)) + " " + kind + "; only an eased side takes ";
            if (influenceGiven) (*ease)[i].fail(problem + "an influence (write null here)");
            if (speedGiven) (*speed)[i].fail(problem + "a speed (write null here)");
            continue;
        }
        side.influence = influenceGiven ? (*ease)[i].numberIn(0.1, 100) / 100 : emulator::defaultInfluence;
        side.speed = speedGiven ? (*speed)[i].numberIn(-1e7, 1e7) : 0;
    }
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
        key.requireArray(2, 3, "a keyframe [frame, value] or [frame, value, {options}]");
        const double frame = key[0].numberIn(-1e7, 1e7);
        if (!frames.insert(frame).second) key[0].fail("a second keyframe at frame " + numberText(frame));
        emulator::Keyframe keyframe{frame, readValue(key[1], def, maskCount)};
        if (key.size() == 3) readKeyOptions(key[2], def, path, keyframe);
        keyframes.push_back(keyframe);
    }
    return keyframes;
}

void check(PF_Err err, const std::string& what) {
    if (err) throw emulator::HostError("the effect failed " + what + ": " + emulator::errorName(err), err);
}

Field settingField(const Scene& scene, std::size_t instance, const std::string& key) {
    const EffectSettings& settings = scene.effects.at(instance);
    return Field(*settings.settings, scene.label, settings.path)[key];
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
    for (const auto& item : scene.effects.at(instance).settings->items()) applySetting(host, scene, instance, item.key());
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

void applyNoSetting(emulator::Host& host, int index) {
    const PF_ParamDef& def = host.services().params().definition(index);
    check(host.setValue(index, emulator::ParamStore::defaultValue(def)),
          std::string("to take the default of \"") + def.name + "\"");
}

}  // namespace scene

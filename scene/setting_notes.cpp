#include "scene/setting_notes.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "scene/param_describe.h"
#include "scene/param_names.h"
#include "scene/scene_effect.h"

namespace scene {

namespace {

// The first value of a setting, plain or keyframed, that looks like a fraction.
const scene::Json* fractionGiven(const scene::Json& setting) {
    const auto fraction = [](const scene::Json& v) { return v.is_number() && v.get<double>() > 0 && v.get<double>() <= 1; };
    if (fraction(setting)) return &setting;
    if (setting.is_object() && setting.contains("keyframes") && setting["keyframes"].is_array())
        for (const scene::Json& key : setting["keyframes"])
            if (key.is_array() && key.size() >= 2 && fraction(key[1])) return &key[1];
    return nullptr;
}

// Applies each effect instance on a host of its own. Throws as applyScene does.
std::vector<std::string> settingNotes(const scene::Scene& scene, const std::string& modulePath) {
    std::vector<std::string> notes;
    const auto add = [&](const std::string& note) {
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    };
    for (std::size_t i = 0; i < scene.effects.size(); ++i) {
        emulator::Host host(modulePath);
        host.services().settings().currentFrame = static_cast<A_long>(scene.frames.first);
        scene::applyScene(host, scene, i);
        scene::ParamNames names(host.services().params(), modulePath);
        const scene::EffectSettings& effect = scene.effects[i];
        for (const auto& item : effect.settings->items()) {
            const scene::ParamPath* p = names.find(item.key());
            if (!p) continue;
            const std::string where = scene.label + ": " + effect.path.key(item.key()).text() + ": ";
            if (host.services().panel().at(p->index).hidden)
                add(where + "\"" + p->path + "\" changes nothing here: the effect hides it for this layer and "
                    "settings, and does not use its value");
            const PF_ParamDef& def = host.services().params().definition(p->index);
            const bool percent =
                def.param_type == PF_Param_FLOAT_SLIDER && (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT);
            if (const scene::Json* v = percent ? fractionGiven(item.value()) : nullptr)
                add(where + scene::numberText(v->get<double>()) + " is " + scene::numberText(v->get<double>()) +
                    " %; percentages here run 0 to 100 (" + scene::numberText(v->get<double>() * 100) + " for " +
                    scene::numberText(v->get<double>() * 100) + " %)");
        }
    }
    return notes;
}

}  // namespace

void printSettingNotes(const scene::Scene& scene, const std::string& modulePath, std::ostream& out) {
    for (const std::string& note : settingNotes(scene, modulePath)) out << "note: " << note << "\n";
}

}  // namespace scene

#include "studio/panel_json.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "scene/param_describe.h"
#include "scene/param_paths.h"
#include "emulator/layers/layer.h"
#include "studio/setting_edit.h"

namespace studio {

using scene::Json;

namespace {

const char* controlKind(PF_ParamType type) {
    switch (type) {
        case PF_Param_FLOAT_SLIDER: return "slider";
        case PF_Param_CHECKBOX: return "checkbox";
        case PF_Param_POPUP: return "popup";
        case PF_Param_COLOR: return "color";
        case PF_Param_PATH: return "mask";
        case PF_Param_GROUP_START: return "group";
        default: return "other";
    }
}

const char* sideKind(const emulator::KeySide& side) {
    switch (side.kind) {
        case emulator::KeySide::Kind::Ease: return "ease";
        case emulator::KeySide::Kind::Hold: return "hold";
        default: return "linear";
    }
}

void describeControl(Json& item, const PF_ParamDef& def, std::size_t masks) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: {
            const PF_FloatSliderDef& s = def.u.fs_d;
            item["validMin"] = s.valid_min;
            item["validMax"] = s.valid_max;
            item["sliderMin"] = s.slider_min;
            item["sliderMax"] = s.slider_max;
            item["precision"] = s.precision;
            item["percent"] = (s.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
            break;
        }
        case PF_Param_POPUP: item["choices"] = scene::popupChoices(def); break;
        case PF_Param_PATH: item["masks"] = masks; break;
        default: break;
    }
}

}  // namespace

Json panelJson(emulator::Host& host, double frame) {
    emulator::HostServices& s = host.services();
    const emulator::ParamStore& store = s.params();
    const std::size_t masks = s.layer() ? s.layer()->masks.size() : 0;
    std::vector<std::string> paths(store.count());
    for (const auto& p : scene::paramPaths(store)) paths[p.index] = p.path;

    Json root = Json::array();
    std::vector<Json*> open{&root};  // the children lists of the groups around the next parameter
    std::vector<bool> hiddenGroups{false};
    for (int i = 1; i < store.count(); ++i) {
        const PF_ParamDef def = store.definitionAt(i, frame);
        if (def.param_type == PF_Param_GROUP_END) {
            if (open.size() > 1) open.pop_back(), hiddenGroups.pop_back();
            continue;
        }
        const emulator::PanelState& state = s.panel().at(i);
        Json item{{"index", i},
                  {"kind", controlKind(def.param_type)},
                  {"name", state.name.empty() ? std::string(def.name) : state.name},
                  {"path", paths[i]},
                  {"hidden", state.hidden || hiddenGroups.back()},
                  {"disabled", state.disabled}};
        if (def.param_type == PF_Param_GROUP_START) {
            item["collapsed"] = (def.flags & PF_ParamFlag_START_COLLAPSED) != 0;
            item["children"] = Json::array();
            open.back()->push_back(std::move(item));
            Json& group = open.back()->back();
            hiddenGroups.push_back(group["hidden"].get<bool>());
            open.push_back(&group["children"]);
            continue;
        }
        item["value"] = sceneValue(def, store.valueAt(i, frame));
        item["animatable"] = (def.flags & PF_ParamFlag_CANNOT_TIME_VARY) == 0;
        Json keyframes = Json::array();
        Json keys = Json::array();
        for (const auto& k : store.keyframes(i)) {
            keyframes.push_back(k.frame);
            keys.push_back(Json{{"frame", k.frame}, {"in", sideKind(k.in)}, {"out", sideKind(k.out)}});
        }
        item["keyframes"] = std::move(keyframes);
        item["keys"] = std::move(keys);
        describeControl(item, def, masks);
        open.back()->push_back(std::move(item));
    }
    return root;
}

}  // namespace studio

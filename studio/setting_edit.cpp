#include "studio/setting_edit.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "scene/param_describe.h"

namespace studio {

using scene::Json;

namespace {

// Whole numbers are written without a decimal point, as people write them.
Json number(double v) {
    // 12.0 becomes 12 and 2.5 stays 2.5. The finite and size tests come before the cast because
    // converting a double outside long long's range is undefined; below 1e15 a double holds whole
    // numbers exactly.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return Json(static_cast<long long>(v));
    return Json(v);
}

}  // namespace

Json sceneValue(const PF_ParamDef& def, const emulator::ParamValue& value) {
    switch (def.param_type) {
        case PF_Param_CHECKBOX: return Json(value.number != 0);
        case PF_Param_POPUP: {
            const auto choices = scene::popupChoices(def);
            const int choice = static_cast<int>(value.number);
            if (choice >= 1 && choice <= static_cast<int>(choices.size())) return Json(choices[choice - 1]);
            return number(value.number);
        }
        case PF_Param_COLOR: return Json(scene::colorText(value.color));
        default: return number(value.number);
    }
}

Json editedSetting(const Json* current, double frame, const Json& value) {
    if (!current || !current->is_object() || !current->contains("keyframes") || !(*current)["keyframes"].is_array())
        return value;
    Json setting = *current;
    Json& keys = setting["keyframes"];
    for (auto at = keys.begin(); at != keys.end(); ++at) {
        // [frame, value] or [frame, value, {options}]: a changed key keeps its options.
        if (!at->is_array() || at->size() < 2 || !(*at)[0].is_number()) continue;
        const double f = (*at)[0].get<double>();
        if (f == frame) {
            (*at)[1] = value;
            return setting;
        }
        if (f > frame) {
            keys.insert(at, Json::array({number(frame), value}));
            return setting;
        }
    }
    keys.push_back(Json::array({number(frame), value}));
    return setting;
}

Json animatedSetting(bool on, double frame, const Json& valueNow) {
    if (!on) return valueNow;
    return Json::object({{"keyframes", Json::array({Json::array({number(frame), valueNow})})}});
}

}  // namespace studio

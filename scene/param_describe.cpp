#include "scene/param_describe.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "emulator/host_names.h"

namespace scene {

std::string flagNames(PF_ParamFlags flags) {
    // The listing names each flag without the host's prefix.
    const std::string prefix = "PF_ParamFlag_";
    const emulator::FlagNames named = emulator::paramFlagNames(flags);
    std::string out;
    for (const std::string& name : named.names) out += (out.empty() ? "" : "|") + name.substr(prefix.size());
    if (named.unnamed) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(named.unnamed));
        out += (out.empty() ? "" : "|") + std::string(hex);
    }
    return out;
}

std::vector<std::string> popupChoices(const PF_ParamDef& def) {
    std::vector<std::string> choices;
    if (def.param_type != PF_Param_POPUP || !def.u.pd.u.namesptr) return choices;
    std::stringstream in(def.u.pd.u.namesptr);
    for (std::string item; std::getline(in, item, '|');) choices.push_back(item);
    return choices;
}

std::string colorText(const PF_Pixel& c) {
    char buffer[16];
    if (c.alpha == 255)
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.red, c.green, c.blue);
    else
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", c.red, c.green, c.blue, c.alpha);
    return buffer;
}

std::string numberText(double value) {
    char buffer[32];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        double back = 0;
        std::sscanf(buffer, "%lf", &back);
        const bool exponent = std::string(buffer).find('e') != std::string::npos;
        if (back == value && (!exponent || std::fabs(value) >= 1e15 || std::fabs(value) < 1e-4)) break;
    }
    return buffer;
}

std::string defaultText(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_POPUP: {
            const auto choices = popupChoices(def);
            const int v = def.u.pd.dephault;
            std::string name = v >= 1 && v <= static_cast<int>(choices.size()) ? choices[v - 1] : "?";
            return std::to_string(v) + " (" + name + ")";
        }
        case PF_Param_FLOAT_SLIDER:
            return numberText(def.u.fs_d.dephault) +
                   (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT ? " %" : "");
        case PF_Param_COLOR: return colorText(def.u.cd.dephault);
        case PF_Param_CHECKBOX: return def.u.bd.dephault ? "on" : "off";
        case PF_Param_PATH: return def.u.path_d.dephault ? std::to_string(def.u.path_d.dephault) : "none";
        default: return "";
    }
}

std::string rangeText(const PF_ParamDef& def) {
    if (def.param_type != PF_Param_FLOAT_SLIDER) return "";
    const PF_FloatSliderDef& s = def.u.fs_d;
    return "valid " + numberText(s.valid_min) + " to " + numberText(s.valid_max) + ", slider " +
           numberText(s.slider_min) + " to " + numberText(s.slider_max) + ", " + std::to_string(s.precision) +
           " decimal" + (s.precision == 1 ? "" : "s");
}

}  // namespace scene

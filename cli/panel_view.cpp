#include "cli/panel_view.h"

#include <cstdio>

#include "cli/panel_notes.h"
#include "scene/param_describe.h"
#include "scene/param_paths.h"
#include "emulator/host_names.h"

namespace cli {

namespace {

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// A value the way the panel shows it: sliders at their precision, choices by name.
std::string shownValue(const PF_ParamDef& def, bool allMasks) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            return fixed(def.u.fs_d.value, def.u.fs_d.precision) +
                   (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT ? " %" : "");
        case PF_Param_POPUP: {
            const auto choices = scene::popupChoices(def);
            const int v = def.u.pd.value;
            return v >= 1 && v <= static_cast<int>(choices.size()) ? choices[v - 1] : "choice " + std::to_string(v);
        }
        case PF_Param_CHECKBOX: return def.u.bd.value ? "on" : "off";
        case PF_Param_COLOR: return scene::colorText(def.u.cd.value);
        case PF_Param_PATH:
            if (allMasks) return "All masks";
            return def.u.path_d.path_id ? "Mask " + std::to_string(def.u.path_d.path_id) : "None";
        default: return "";
    }
}

std::string definitionDetails(const PF_ParamDef& def, int index) {
    std::string d = "#" + std::to_string(index) + " id " + std::to_string(def.uu.id) + ", " +
                    emulator::paramTypeName(def.param_type);
    const std::string dflt = scene::defaultText(def);
    if (!dflt.empty()) d += ", default " + dflt;
    const std::string range = scene::rangeText(def);
    if (!range.empty()) d += ", " + range;
    const auto choices = scene::popupChoices(def);
    if (!choices.empty()) {
        d += ", choices";
        for (size_t c = 0; c < choices.size(); ++c)
            d += " " + std::to_string(c + 1) + "=" + (choices[c] == "(-" ? "(separator)" : choices[c]);
    }
    const std::string flags = scene::flagNames(def.flags);
    if (!flags.empty()) d += ", flags " + flags;
    return d;
}

}  // namespace

void printPanel(emulator::Host& host, std::ostream& out, bool all, bool allMasks) {
    emulator::HostServices& s = host.services();
    const emulator::ParamStore& store = s.params();
    const double frame = s.settings().currentFrame;
    int depth = 0;
    int hiddenDepth = -1;  // inside a hidden group, everything is hidden
    std::vector<std::string> pathOf(store.count());
    for (const scene::ParamPath& p : scene::paramPaths(store)) pathOf[p.index] = p.path;
    for (int i = 1; i < store.count(); ++i) {
        const PF_ParamDef def = store.definitionAt(i, frame);
        const emulator::PanelState& state = s.panel().at(i);
        if (def.param_type == PF_Param_GROUP_END) {
            --depth;
            if (hiddenDepth == depth) hiddenDepth = -1;
            continue;
        }
        const bool hidden = state.hidden || hiddenDepth >= 0;
        if (!hidden || all) {
            std::string line(2 * depth, ' ');
            line += state.name.empty() ? def.name : state.name;
            if (def.param_type == PF_Param_GROUP_START) {
                if (def.flags & PF_ParamFlag_START_COLLAPSED) line += " (collapsed)";
            } else {
                line += ": " + shownValue(def, allMasks);
                const int keys = store.keyframeCount(i);
                if (keys > 0) line += " (" + std::to_string(keys) + " keyframe" + (keys == 1 ? "" : "s") + ")";
            }
            if (state.disabled) line += "  [greyed out]";
            if (hidden) line += "  [hidden]";
            // A renamed parameter keeps its defined path, which scenes may use as well as the shown one.
            if (!state.name.empty() && state.name != def.name) line += "  (scenes: \"" + pathOf[i] + "\")";
            if (all) line += "  -- " + definitionDetails(def, i);
            out << line << "\n";
            const std::string note = panelNote(pathOf[i]);
            if (!note.empty()) out << std::string(2 * depth + 2, ' ') << "note: " << note << "\n";
        }
        if (def.param_type == PF_Param_GROUP_START) {
            if (state.hidden && hiddenDepth < 0) hiddenDepth = depth;
            ++depth;
        }
    }
}

}  // namespace cli

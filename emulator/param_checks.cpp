/*
 * Checks a parameter definition and words what is wrong as a phrase, an empty string meaning no
 * fault. ParamSetupCheck::fault looks at the name first, then hands popups and sliders to their
 * helpers and counts groups. The open-group count lasts from one call to the next, so start comes
 * before a new set-up and unclosedGroups after its last definition.
 */
#include "emulator/param_checks.h"

#include <cstring>
#include <sstream>

namespace emulator {

namespace {

std::string number(double v) {
    // A stream drops trailing zeros: 0.5 prints as 0.5, where std::to_string gives 0.500000.
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string popupFault(const PF_PopupDef& pd) {
    if (!pd.u.namesptr) return "without a choice string";
    std::string choices = pd.u.namesptr;
    // There is one choice more than there are bars: "A|B|C" has two bars and three choices.
    int count = 1;
    for (char c : choices) count += c == '|';
    if (count != pd.num_choices)
        return "with " + std::to_string(pd.num_choices) + " choices and " + std::to_string(count) +
               " in its choice string";
    for (const auto& [what, choice] : {std::pair<const char*, A_long>{"default", pd.dephault}, {"value", pd.value}}) {
        if (choice < 1 || choice > pd.num_choices)
            return std::string("with ") + what + " " + std::to_string(choice) + ", outside 1 to " +
                   std::to_string(pd.num_choices);
        // Choices are numbered from 1; a separator line takes a number but cannot be chosen.
        std::istringstream entries(choices);
        std::string entry;
        // With "Add|(-|Screen" and choice 2, the second entry read is the separator, so the choice
        // is a fault.
        for (A_long i = 1; std::getline(entries, entry, '|'); ++i)
            if (i == choice && entry == "(-")
                return std::string("with ") + what + " " + std::to_string(choice) + ", a separator";
    }
    return {};
}

std::string sliderFault(const PF_FloatSliderDef& fs) {
    // Negated so that a not-a-number bound, which fails the comparison, is a fault too.
    if (!(fs.valid_min <= fs.valid_max))
        return "with valid range " + number(fs.valid_min) + " to " + number(fs.valid_max);
    for (const auto& [what, v] : {std::pair<const char*, double>{"default", fs.dephault}, {"value", fs.value}})
        if (!(v >= fs.valid_min && v <= fs.valid_max))
            return std::string("with ") + what + " " + number(v) + ", outside " + number(fs.valid_min) + " to " +
                   number(fs.valid_max);
    return {};
}

}  // namespace

std::string paramName(const PF_ParamDef& def) { return std::string(def.name, strnlen(def.name, sizeof def.name)); }

std::string ParamSetupCheck::fault(const PF_ParamDef& def) {
    // A full field has no room for the zero, so the longest good name is one character shorter
    // than the field.
    if (strnlen(def.name, sizeof def.name) == sizeof def.name)
        return "of a name without a terminating zero in its " + std::to_string(sizeof def.name) + " characters";
    const std::string quoted = " \"" + paramName(def) + "\" ";
    std::string what;
    switch (def.param_type) {
        case PF_Param_POPUP:
            if (!(what = popupFault(def.u.pd)).empty()) return "of popup" + quoted + what;
            break;
        case PF_Param_FLOAT_SLIDER:
            if (!(what = sliderFault(def.u.fs_d)).empty()) return "of slider" + quoted + what;
            break;
        case PF_Param_GROUP_START: ++openGroups_; break;
        case PF_Param_GROUP_END:
            // Tested before the decrement, so the count cannot fall below zero; a stray end leaves
            // it unchanged.
            if (openGroups_ == 0) return "of a group end without a group start";
            --openGroups_;
            break;
        default: break;
    }
    return {};
}

std::string ParamSetupCheck::unclosedGroups() const {
    if (openGroups_ == 0) return {};
    return "ended with " + std::to_string(openGroups_) + " parameter group" + (openGroups_ == 1 ? "" : "s") +
           " left open";
}

}  // namespace emulator

/*
 * Prints one line for each definition in the store, including index 0, indented two spaces per
 * open group. The text comes from the helpers in param_describe, which return an empty string
 * where a type has nothing to say.
 */
#include "cli/panel_listing.h"

#include <iomanip>

#include "cli/param_describe.h"

namespace cli {

void printParameterDetails(emulator::Host& host, std::ostream& out) {
    const emulator::ParamStore& store = host.services().params();
    int depth = 0;
    for (int i = 0; i < store.count(); ++i) {
        const PF_ParamDef& def = store.definition(i);
        // Depth drops before an end is printed and rises only after a start is, so the two lines
        // of a group share one indent.
        if (def.param_type == PF_Param_GROUP_END) --depth;
        std::string label = std::string(2 * depth, ' ') + (def.param_type == PF_Param_GROUP_END ? "end" : def.name);
        out << std::setw(3) << i << "  " << std::left << std::setw(6)
            << (i == 0 ? std::string("-") : "id " + std::to_string(def.uu.id)) << std::right << "  ";
        out << std::left << std::setw(30) << label << std::setw(13) << typeName(def.param_type) << std::right;
        std::string details;
        const std::string dflt = defaultText(def);
        if (!dflt.empty()) details += "default " + dflt;
        const std::string range = rangeText(def);
        // The separator can lead here because only float sliders have a range, and those have a
        // default text before it. Flags may stand alone, hence the test below.
        if (!range.empty()) details += "; " + range;
        const auto choices = popupChoices(def);
        if (!choices.empty()) {
            details += "; choices";
            for (size_t c = 0; c < choices.size(); ++c)
                details += " " + std::to_string(c + 1) + "=" + (choices[c] == "(-" ? "(separator)" : choices[c]);
        }
        const std::string flags = flagNames(def.flags);
        if (!flags.empty()) details += (details.empty() ? "flags " : "; flags ") + flags;
        out << "  " << details << "\n";
        if (def.param_type == PF_Param_GROUP_START) ++depth;
    }
}

}  // namespace cli

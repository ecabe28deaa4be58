/*
 * Finds a note by the parameter's exact defined path; any other path gets an empty string.
 */
#include "cli/panel_notes.h"

namespace cli {

std::string panelNote(const std::string& path) {
    if (path == "Source Opacity")
        return "at 100 % the layer composites at 254 of 255 (percent x 2.55, the fraction dropped), so opaque "
               "footage stays very slightly transparent";
    return {};
}

}  // namespace cli

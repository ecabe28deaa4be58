// What `knotwisp panel` says under a parameter whose value does something a
// user would not guess from the panel.
#pragma once

#include <string>

namespace cli {

// The note for the parameter at `path`, or empty.
std::string panelNote(const std::string& path);

}  // namespace cli

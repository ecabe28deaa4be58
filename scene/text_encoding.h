// Scene files are UTF-8: the JSON reader takes nothing else, and the text
// travels to worker processes inside JSON, which must be UTF-8 too.
#pragma once

#include <string>

namespace scene {

// Throws InputError naming `label`: "LABEL is UTF-16; save it as UTF-8" (or
// UTF-32) for a file in those encodings, else "LABEL:LINE:COLUMN: ..." at the
// first byte that is not UTF-8. A UTF-8 byte-order mark is fine.
void requireUtf8(const std::string& text, const std::string& label);

}  // namespace scene

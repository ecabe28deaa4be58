// File names in the lines a render job is sent to its workers as. A name may
// hold bytes that are not UTF-8 (a Latin-1 name on disk), which JSON text
// cannot carry: they travel as %XX, and so does "%" itself.
#pragma once

#include <string>

namespace frames {

std::string toWireText(const std::string& bytes);
// Throws std::invalid_argument for a "%" not followed by two hex digits.
std::string fromWireText(const std::string& text);

}  // namespace frames

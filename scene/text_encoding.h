// Scene files are UTF-8: the JSON reader takes nothing else, and the text
// travels to worker processes inside JSON, which must be UTF-8 too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace scene {

// Throws InputError naming `label`: "LABEL is UTF-16; save it as UTF-8" (or
// UTF-32) for a file in those encodings, else "LABEL:LINE:COLUMN: ..." at the
// first byte that is not UTF-8. A UTF-8 byte-order mark is fine.
void requireUtf8(const std::string& text, const std::string& label);

// The length of the well-formed UTF-8 sequence at `at`, or nothing: no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::size_t> utf8SequenceAt(const std::string& text, std::size_t at);

}  // namespace scene

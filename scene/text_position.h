// Where a byte of a scene's text sits, as an editor shows it.
#pragma once

#include <cstddef>
#include <string>

namespace scene {

// "LINE:COLUMN" of the byte at `offset` (from 0; past the end means the end),
// both from 1; the column counts characters, not the bytes of their UTF-8.
std::string textPosition(const std::string& text, std::size_t offset);

}  // namespace scene

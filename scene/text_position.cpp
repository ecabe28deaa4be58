#include "scene/text_position.h"

#include <algorithm>

namespace scene {

std::string textPosition(const std::string& text, std::size_t offset) {
    const std::size_t at = std::min(offset, text.size());
    const auto begin = text.begin(), end = text.begin() + static_cast<std::ptrdiff_t>(at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(begin, end, '\n'));
    auto lineStart = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), '\n').base();
    // An editor shows no byte-order mark.
    if (lineStart == begin && text.compare(0, 3, "\xEF\xBB\xBF") == 0 && at >= 3) lineStart += 3;
    // UTF-8 continuation bytes (10xxxxxx) do not start a character.
    const std::size_t column =
        1 + static_cast<std::size_t>(std::count_if(lineStart, end, [](char c) { return (c & 0xC0) != 0x80; }));
    return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace scene

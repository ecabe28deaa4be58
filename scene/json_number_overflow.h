// Where JSON text holds a number too large for a double (1e400): the parser
// refuses it without saying where, so it is found again by a second reading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace scene {

struct OverflowingNumber {
    std::size_t offset = 0;  // of its first character, from 0
    std::string text;        // as written, e.g. "-1e400"
};

// The first number in `text` beyond a double's range, if it has one.
std::optional<OverflowingNumber> findOverflowingNumber(const std::string& text);

}  // namespace scene

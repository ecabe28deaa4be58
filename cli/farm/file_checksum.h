// SHA-256 of a file, as lower-case hex: what a farm keeps of each file it
// copies, to tell later whether the copy is still what was submitted.
#pragma once

#include <string>

namespace cli {

// Throws InputError naming the file when it cannot be read.
std::string sha256OfFile(const std::string& path);

// 64 lower-case hex digits.
bool isSha256(const std::string& value);

}  // namespace cli

// Small text files the command keeps for the user (a farm's manifest and job
// script), replaced whole: written beside their final name, then renamed.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Throws InputError naming the file and the reason.
void replaceFile(const std::string& path, const std::string& text, mode_t mode = 0644);

// The whole file; throws InputError naming it (`what` says what it should be).
std::string readWholeFile(const std::string& path, const std::string& what);

}  // namespace platform

// The one rule for the names files are written under before they are renamed
// into place: ".NAME.tmp-HOST-PID" beside NAME. The host name keeps nodes of a
// farm that share one output folder (and may reuse process ids) apart.
#pragma once

#include <string>

namespace platform {

// The temporary name for the file at `path`, in the same folder.
std::string temporaryPath(const std::string& path);

// The file name a temporary file name stands for; empty when `fileName`
// (a name without its folder) is not a temporary name.
std::string temporaryTarget(const std::string& fileName);

}  // namespace platform

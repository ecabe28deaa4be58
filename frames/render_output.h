// The output folder: made ready before anything renders, and swept of the
// temporary files of frames that never finished.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace frames {

// Creates the folder if missing and proves a file can be made in it. Throws
// InputError naming the folder and the reason.
void prepareOutputFolder(const std::string& dir);

// Removes the temporary files the frame writer leaves beside `finalNames`
// when its process is stopped mid-write (see temporary_name.h).
void removeTemporaryFrames(const std::string& dir, const std::vector<std::string>& finalNames);

// Removes what renders killed outright (SIGKILL, a crash) left in `dir`:
// temporary files and folders whose writer, on this host, has ended. Those of
// a writer still running, or of another host, stay. Returns how many went.
std::size_t sweepAbandonedTemporaries(const std::string& dir);

}  // namespace frames

// The one rule for the names files are written under before they are renamed
// into place: ".NAME.tmp-HOST-PID" beside NAME. The host name keeps nodes of a
// farm that share one output folder (and may reuse process ids) apart, and
// with the process id it tells a sweep whether the writer is still alive.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>

namespace platform {

// The temporary name for the file at `path`, in the same folder. It is never
// longer than the folder's file system takes: a NAME too long to carry whole
// is carried as temporaryStem() has it.
std::string temporaryPath(const std::string& path);

// NAME as the temporary names in `folder` carry it: the name itself, or, when
// that would make the temporary name too long, its start and a hash of the
// whole name, so that two long names still differ.
std::string temporaryStem(const std::string& name, const std::string& folder);

// What a temporary file name says of itself; nothing when `fileName` (a name
// without its folder) is not a temporary name. Names from before the host was
// added have an empty host.
struct TemporaryName {
    std::string stem;  // the name it stands for, as temporaryStem() has it
    std::string host;
    long pid = 0;
};
std::optional<TemporaryName> parseTemporaryName(const std::string& fileName);

// The stem a temporary file name stands for; empty when it is not one.
std::string temporaryTarget(const std::string& fileName);

// True when the process that wrote `name`, last at `lastWritten`, ran on this
// host and has ended, so that what it left can go: no process has its id, or
// the one that has it started after the file was last written (the id was
// handed out again). A name of another host, or of none, is never gone: its
// writer may still be at work.
bool writerHasEnded(const TemporaryName& name, std::time_t lastWritten);

}  // namespace platform

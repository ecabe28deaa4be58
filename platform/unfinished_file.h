// The file this thread is writing under its temporary name, known to a
// signal handler on the same thread: a process that must end in the middle of
// a write removes it first, so that it leaves no partial file behind.
#pragma once

#include <string>

namespace platform {

// Marks `temporaryPath` as this thread's unfinished file for the object's
// lifetime: from before the file is made until after it is renamed into place
// or removed. Scopes do not nest; a path too long to keep is not marked.
class UnfinishedFile {
public:
    explicit UnfinishedFile(const std::string& temporaryPath);
    ~UnfinishedFile();
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;
};

// Removes the calling thread's unfinished file, if it has one. Safe in a
// signal handler that interrupted the thread.
void removeUnfinishedFile();

}  // namespace platform

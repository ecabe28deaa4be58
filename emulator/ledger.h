// What the effect holds from the host: suites, checked-out parameters, handles,
// worlds, paths... Every acquisition must be matched by a release before the
// command ends; anything else the effect does wrong is a violation.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

class Ledger {
public:
    // Records one more hold of `key` (several holds of one key are counted).
    void acquire(const std::string& key);
    // Drops one hold; returns false (and records nothing) when none is held.
    bool release(const std::string& key);
    bool holds(const std::string& key) const;
    // Lets one release of `key` pass without a hold (a check-in after a failed check-out).
    void tolerate(const std::string& key);

    // A reference the host issued, held under its kind (a string literal) and
    // address: counted without building its name, which is made only when it is
    // reported, as ledgerKey::handle names it.
    void acquireIssued(const char* kind, const void* address);
    bool releaseIssued(const char* kind, const void* address);

    // Everything still held, one line per hold, in the order of the names.
    std::vector<std::string> outstanding() const;
    void forgetAll();

    void violation(const std::string& what);
    std::vector<std::string> violations() const;
    void clearViolations();

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> held_;
    std::map<std::string, int> tolerated_;
    std::map<std::pair<const void*, const char*>, int> issued_;
    std::vector<std::string> violations_;
};

}  // namespace emulator

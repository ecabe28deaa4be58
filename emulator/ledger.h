// What the effect holds from the host: suites, checked-out parameters, handles,
// worlds, paths... Every acquisition must be matched by a release before the
// command ends; anything else the effect does wrong is a violation.
#pragma once

#include <map>
#include <mutex>
#include <string>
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

    // Everything still held, one line per hold.
    std::vector<std::string> outstanding() const;
    void forgetAll();

    void violation(const std::string& what);
    std::vector<std::string> violations() const;
    void clearViolations();

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> held_;
    std::map<std::string, int> tolerated_;
    std::vector<std::string> violations_;
};

}  // namespace emulator

/*
 * Keeps counts of what is held, by name or by address and kind, along with a list of violations.
 * Acquiring raises a count and releasing lowers it, and outstanding() turns the remaining counts
 * into names. Each method takes the one mutex for its whole body, so none may call another while
 * it holds the lock.
 */
#include "emulator/ledger.h"

#include <algorithm>

#include "emulator/ledger_keys.h"

namespace emulator {

void Ledger::acquire(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++held_[key];
}

bool Ledger::release(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find(key);
    if (it == held_.end()) {
        // Allowances are spent only when no real hold exists, one per release.
        auto t = tolerated_.find(key);
        if (t == tolerated_.end()) return false;
        if (--t->second == 0) tolerated_.erase(t);
        return true;
    }
    // Entries are erased at zero, so holds() can test for mere presence.
    if (--it->second == 0) held_.erase(it);
    return true;
}

bool Ledger::holds(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_.count(key) != 0;
}

std::vector<std::string> Ledger::outstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, count] : held_)
        for (int i = 0; i < count; ++i) out.push_back(key);
    for (const auto& [issued, count] : issued_)
        for (int i = 0; i < count; ++i) out.push_back(ledgerKey::handle(issued.second, issued.first));
    // issued_ is ordered by address, so the combined names need sorting.
    std::sort(out.begin(), out.end());
    return out;
}

void Ledger::acquireIssued(const char* kind, const void* address) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The kind is compared as a pointer, not as text, so the release must pass the same pointer.
    ++issued_[{address, kind}];
}

bool Ledger::releaseIssued(const char* kind, const void* address) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = issued_.find({address, kind});
    if (it == issued_.end()) return false;
    if (--it->second == 0) issued_.erase(it);
    return true;
}

void Ledger::tolerate(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++tolerated_[key];
}

// Recorded violations survive this; clearViolations() drops them.
void Ledger::forgetAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.clear();
    tolerated_.clear();
    issued_.clear();
}

void Ledger::violation(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    violations_.push_back(what);
}

std::vector<std::string> Ledger::violations() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return violations_;
}

void Ledger::clearViolations() {
    std::lock_guard<std::mutex> lock(mutex_);
    violations_.clear();
}

}  // namespace emulator

// Host calls a test wants to fail: by position in the command, by function and
// occurrence, or a whole suite withheld.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/ae_types.h"

namespace emulator {

class FaultPlan {
public:
    // The n-th host call (from 1) of every command fails with `code`.
    void failNthCall(int n, PF_Err code);
    // The n-th call (from 1) of `function` in every command fails with `code`;
    // calls without an error result fail their own way (a null handle, a null lock).
    void failCall(const std::string& function, int occurrence, PF_Err code);
    // The n-th host call (from 1) of every command throws inside the host.
    void throwInNthCall(int n);
    void withholdSuite(const std::string& name, int32_t version);
    void clear();

    bool withholds(const std::string& name, int32_t version) const;

    // Counts one host call of the current command and says how it must end;
    // throws where a test asked for an exception. `function` is the call's name
    // as the firewall has it, a string literal that outlives the plan: a call is
    // counted under its name by the literal's address, and by its text only the
    // first time that address comes.
    PF_Err onCall(const char* function);
    void startCommand();

private:
    struct Fault {
        std::string function;  // empty: any function, counted by position
        int occurrence;
        PF_Err code;
        bool throws = false;
    };

    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
    std::set<std::pair<std::string, int32_t>> withheld_;
    int callsThisCommand_ = 0;
    struct Counted {
        std::string name;
        std::vector<const char*> literals;  // the addresses the name has come by
        int count;
    };
    std::vector<Counted> perFunction_;
};

}  // namespace emulator

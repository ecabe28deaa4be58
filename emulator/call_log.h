// Every host call the effect makes, in order, with what it asked for.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "hostapi/ae_types.h"

namespace emulator {

// What a call's record shows beyond its name and result.
struct CallNote {
    std::string detail;  // the arguments that matter, as text
    A_long index = -1;   // parameter, vertex or segment index where one is passed
    A_long time = 0;     // the time asked for, where one is passed
};

struct CallRecord {
    std::string function;
    std::string detail;
    A_long index = -1;
    A_long time = 0;
    PF_Err result = PF_Err_NONE;  // what the call returned to the effect (the fault, for calls without a code)
};

class CallLog {
public:
    // `function` is the call's name as the firewall has it, a string literal that
    // outlives the log: it is kept as it is and copied out only when read, so a
    // call costs no string of its own. Returns the record's position, by which its
    // result is set when the call returns.
    std::size_t add(const char* function, CallNote note, PF_Err result) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({function, std::move(note), result});
        return entries_.size() - 1;
    }
    void setResult(std::size_t position, PF_Err result) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (position < entries_.size()) entries_[position].result = result;
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }
    std::vector<CallRecord> records() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<CallRecord> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(e.record());
        return out;
    }
    std::vector<CallRecord> calls(const std::string& function) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<CallRecord> out;
        for (const Entry& e : entries_)
            if (function == e.function) out.push_back(e.record());
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

private:
    struct Entry {
        const char* function;
        CallNote note;
        PF_Err result;
        CallRecord record() const { return {function, note.detail, note.index, note.time, result}; }
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace emulator

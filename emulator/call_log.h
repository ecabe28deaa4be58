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
    // Returns the record's position, by which its result is set when the call returns.
    std::size_t add(CallRecord record) {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(std::move(record));
        return records_.size() - 1;
    }
    void setResult(std::size_t position, PF_Err result) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (position < records_.size()) records_[position].result = result;
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_.size();
    }
    std::vector<CallRecord> records() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }
    std::vector<CallRecord> calls(const std::string& function) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<CallRecord> out;
        for (const auto& r : records_)
            if (r.function == function) out.push_back(r);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<CallRecord> records_;
};

}  // namespace emulator

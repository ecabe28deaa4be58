// Every host call the effect makes, in order, with what it asked for.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "hostapi/ae_types.h"

namespace emulator {

struct CallRecord {
    std::string function;
    std::string detail;  // the arguments that matter, as text
    A_long index = -1;   // parameter, vertex or segment index where one is passed
    A_long time = 0;     // the time asked for, where one is passed
    PF_Err result = PF_Err_NONE;
};

class CallLog {
public:
    void add(CallRecord record) {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(std::move(record));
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

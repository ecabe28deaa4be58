#include "emulator/fault_plan.h"

#include <stdexcept>

namespace emulator {

void FaultPlan::failNthCall(int n, PF_Err code) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back({"", n, code});
}

void FaultPlan::failCall(const std::string& function, int occurrence, PF_Err code) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back({function, occurrence, code});
}

void FaultPlan::throwInNthCall(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back({"", n, PF_Err_NONE, true});
}

void FaultPlan::withholdSuite(const std::string& name, int32_t version) {
    std::lock_guard<std::mutex> lock(mutex_);
    withheld_.insert({name, version});
}

void FaultPlan::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
    withheld_.clear();
}

bool FaultPlan::withholds(const std::string& name, int32_t version) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return withheld_.count({name, version}) != 0;
}

void FaultPlan::startCommand() {
    std::lock_guard<std::mutex> lock(mutex_);
    callsThisCommand_ = 0;
    perFunction_.clear();
}

PF_Err FaultPlan::onCall(std::string_view function) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int position = ++callsThisCommand_;
    int occurrence = 0;
    for (auto& [name, count] : perFunction_)
        if (name == function) occurrence = ++count;
    if (occurrence == 0) {
        perFunction_.push_back({std::string(function), 1});
        occurrence = 1;
    }
    for (const Fault& f : faults_) {
        if (f.function.empty() ? f.occurrence == position
                               : f.function == function && f.occurrence == occurrence) {
            if (f.throws) throw std::runtime_error("an exception the test injected");
            return f.code;
        }
    }
    return PF_Err_NONE;
}

}  // namespace emulator

/*
 * Holds the faults a test asked for and matches them against the host calls of the running
 * command. Faults and withheld suites stay until clear(), while startCommand() sets the counts
 * back to zero, so the same fault strikes again in the next command. One mutex guards it all.
 */
#include "emulator/fault_plan.h"

#include <stdexcept>

namespace emulator {

void FaultPlan::failNthCall(int n, PF_Err code) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty function name makes onCall() compare the number with the call's position in the
    // command.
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

PF_Err FaultPlan::onCall(const char* function) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int position = ++callsThisCommand_;
    Counted* counted = nullptr;
    for (Counted& c : perFunction_)
        for (const char* literal : c.literals)
            if (literal == function) counted = &c;
    // The same name can come from another address, as equal literals need not be merged; it then
    // joins the existing count.
    if (!counted) {
        for (Counted& c : perFunction_)
            if (c.name == function) counted = &c;
        if (counted)
            counted->literals.push_back(function);
        else
            counted = &perFunction_.emplace_back(Counted{function, {function}, 0});
    }
    const int occurrence = ++counted->count;
    for (const Fault& f : faults_) {
        // The first matching fault in the order added wins. With failCall("checkout_param", 2,
        // code), the first such call passes and the second gets the code, whatever was called in
        // between.
        if (f.function.empty() ? f.occurrence == position
                               : f.function == function && f.occurrence == occurrence) {
            if (f.throws) throw std::runtime_error("an exception the test injected");
            return f.code;
        }
    }
    return PF_Err_NONE;
}

}  // namespace emulator

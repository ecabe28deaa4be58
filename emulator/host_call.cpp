/*
 * Carries out what host callbacks share: recording violations under the call's name, checking the
 * references an effect passes, and turning exceptions into error codes.
 */
#include "emulator/host_call.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace emulator {

// A plug-in id of 3 passed to a call named f is recorded as "f with plug-in id 3".
void HostCall::violation(const std::string& what) const { host.violation(std::string(function) + " " + what); }

Ledger& HostCall::ledger() const { return host.ledger(); }

bool HostCall::noPluginId(AEGP_PluginID plugin) const {
    if (plugin == 0) return true;
    violation("with plug-in id " + std::to_string(plugin));
    return false;
}

namespace firewall {

// The inner try picks the code, with derived exception types ahead of std::exception, which would
// catch them too. The outer one is there because recording a violation builds strings and may
// throw itself, and an exception leaving a noexcept function ends the process.
PF_Err caught(const HostCall& call, std::exception_ptr thrown) noexcept {
    try {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            call.violation("threw inside the host: out of memory");
            return PF_Err_OUT_OF_MEMORY;
        } catch (const std::invalid_argument& e) {
            // The host's own code refused what it was asked for.
            call.violation(std::string("threw inside the host: ") + e.what());
            return PF_Err_BAD_CALLBACK_PARAM;
        } catch (const std::exception& e) {
            call.violation(std::string("threw inside the host: ") + e.what());
        } catch (...) {
            call.violation("threw inside the host");
        }
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (...) {
        return PF_Err_OUT_OF_MEMORY;  // not even the violation could be recorded
    }
}

// Without a running command there is no HostCall to record a violation on, so the message goes to
// standard error.
void stray(const char* function) {
    std::fprintf(stderr, "host emulator: %s called on a thread where no command is running\n", function);
}

// True means the reference is wrong and the violation already recorded.
bool foreignRef(const HostCall& call, PF_ProgPtr effect_ref) {
    if (effect_ref == call.host.effectRef()) return false;
    call.violation("with an effect_ref the host did not pass");
    return true;
}

}  // namespace firewall

}  // namespace emulator

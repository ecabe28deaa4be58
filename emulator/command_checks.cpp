/*
 * Compares what an effect did during a command with what the host sent or recorded, and reports
 * each mismatch as a violation instead of throwing, so the command's result still reaches the
 * caller.
 */
#include "emulator/command_checks.h"

#include <cstring>
#include <string>

#include "emulator/host.h"

namespace emulator {

void checkParamsUnchanged(HostServices& host, const std::vector<PF_ParamDef>& sent,
                          const std::vector<PF_ParamDef>& values, const std::vector<PF_ParamDef*>& pointers) {
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (pointers[i] != &values[i] || std::memcmp(&sent[i], &values[i], sizeof(PF_ParamDef)) != 0)
            host.violation("PF_Cmd_UPDATE_PARAMS_UI changed parameter " + std::to_string(i) + " in the host's array");
    // The pointer array has one entry more than the definitions, a null that marks its end.
    if (pointers.back() != nullptr)
        host.violation("PF_Cmd_UPDATE_PARAMS_UI changed the end of the host's parameter array");
}

void checkQueryResult(HostServices& host, PF_Err returned, std::size_t firstCall) {
    const std::vector<CallRecord> records = host.callLog().records();
    const CallRecord* checkout = nullptr;
    const CallRecord* checkin = nullptr;
    for (std::size_t i = firstCall; i < records.size(); ++i) {
        // The first check-out and the first check-in since the command began are the ones
        // compared.
        if (!checkout && records[i].function == "checkout_param") checkout = &records[i];
        if (!checkin && records[i].function == "checkin_param") checkin = &records[i];
    }
    if (!checkout || !checkin) return;  // a missing check-in shows in the ledger
    // With a check-out result of 0 and a check-in result of 4, the command must return 4; once the
    // check-out fails, the check-in's result no longer matters.
    const PF_Err expected = checkout->result ? checkout->result : checkin->result;
    if (returned != expected)
        host.violation("PF_Cmd_QUERY_DYNAMIC_FLAGS returned " + errorName(returned) + " where its check-out gave " +
                       errorName(checkout->result) + " and its check-in " + errorName(checkin->result));
}

}  // namespace emulator

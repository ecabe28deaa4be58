// What the host checks of a command once the effect has answered it.
#pragma once

#include <cstddef>
#include <vector>

#include "emulator/host_services.h"

namespace emulator {

// The interface update works on copies: the host's array, pointers and definitions, is as it was sent.
void checkParamsUnchanged(HostServices& host, const std::vector<PF_ParamDef>& sent,
                          const std::vector<PF_ParamDef>& values, const std::vector<PF_ParamDef*>& pointers);

// The dynamic-flag query returns its check-out's error, else its check-in's result.
// `firstCall` is the call log's size when the command started.
void checkQueryResult(HostServices& host, PF_Err returned, std::size_t firstCall);

}  // namespace emulator

// The host's names for its constants, from one table: error codes, command
// selectors, out flags, parameter types and parameter flags, as the call log,
// `knotwisp info` and `knotwisp panel` show them.
#pragma once

#include <string>
#include <vector>

#include "hostapi/pf_records.h"

namespace emulator {

// "PF_Err_OUT_OF_MEMORY (4)"; "error 1234" for a code the host does not name.
std::string errorName(PF_Err err);
// "PF_Cmd_RENDER"; "command 99" for a selector the host does not name.
std::string commandName(PF_Cmd cmd);
// What a user calls the type: "float slider", "popup"; "type 99" otherwise.
std::string paramTypeName(PF_ParamType type);

// The set bits of a flag word by the host's names, in the host's order, and the bits no name covers.
struct FlagNames {
    std::vector<std::string> names;
    A_long unnamed = 0;
};
FlagNames outFlagNames(PF_OutFlags flags);
FlagNames outFlag2Names(PF_OutFlags2 flags);
FlagNames paramFlagNames(PF_ParamFlags flags);

}  // namespace emulator

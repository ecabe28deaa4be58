/*
 * Turns host constants into text by searching one table of kind, value and name. Single values
 * (errors, commands, parameter types) go through nameOf, and a value without a row falls back to
 * its number. Flag words go through setBits, which splits them into named bits and a remainder.
 * The public functions differ in the kind they ask for and the fallback they word, so a new
 * constant needs only a new row.
 */
#include "emulator/host_names.h"

namespace emulator {

namespace {

// Part of the lookup key, because the same number means different things in different kinds: 0 is
// both PF_Err_NONE and PF_Cmd_ABOUT.
enum class Kind { Error, Command, ParamType, OutFlag, OutFlag2, ParamFlag };

struct HostName {
    Kind kind;
    A_long value;
    const char* name;
};

// Row order matters for flags: setBits lists names in this order, whatever the order of the bits.
// Parameter types carry a user's wording instead of the constant's name.
const HostName hostNames[] = {
    {Kind::Error, PF_Err_NONE, "PF_Err_NONE"},
    {Kind::Error, PF_Err_OUT_OF_MEMORY, "PF_Err_OUT_OF_MEMORY"},
    {Kind::Error, A_Err_MISSING_SUITE, "A_Err_MISSING_SUITE"},
    {Kind::Error, PF_Err_INTERNAL_STRUCT_DAMAGED, "PF_Err_INTERNAL_STRUCT_DAMAGED"},
    {Kind::Error, PF_Err_INVALID_INDEX, "PF_Err_INVALID_INDEX"},
    {Kind::Error, PF_Err_UNRECOGNIZED_PARAM_TYPE, "PF_Err_UNRECOGNIZED_PARAM_TYPE"},
    {Kind::Error, PF_Err_INVALID_CALLBACK, "PF_Err_INVALID_CALLBACK"},
    {Kind::Error, PF_Err_BAD_CALLBACK_PARAM, "PF_Err_BAD_CALLBACK_PARAM"},
    {Kind::Error, PF_Interrupt_CANCEL, "PF_Interrupt_CANCEL"},

    {Kind::Command, PF_Cmd_ABOUT, "PF_Cmd_ABOUT"},
    {Kind::Command, PF_Cmd_GLOBAL_SETUP, "PF_Cmd_GLOBAL_SETUP"},
    {Kind::Command, PF_Cmd_GLOBAL_SETDOWN, "PF_Cmd_GLOBAL_SETDOWN"},
    {Kind::Command, PF_Cmd_PARAMS_SETUP, "PF_Cmd_PARAMS_SETUP"},
    {Kind::Command, PF_Cmd_SEQUENCE_SETUP, "PF_Cmd_SEQUENCE_SETUP"},
    {Kind::Command, PF_Cmd_RENDER, "PF_Cmd_RENDER"},
    {Kind::Command, PF_Cmd_UPDATE_PARAMS_UI, "PF_Cmd_UPDATE_PARAMS_UI"},
    {Kind::Command, PF_Cmd_QUERY_DYNAMIC_FLAGS, "PF_Cmd_QUERY_DYNAMIC_FLAGS"},
    {Kind::Command, PF_Cmd_SMART_RENDER, "PF_Cmd_SMART_RENDER"},

    {Kind::ParamType, PF_Param_LAYER, "layer"},
    {Kind::ParamType, PF_Param_CHECKBOX, "checkbox"},
    {Kind::ParamType, PF_Param_COLOR, "color"},
    {Kind::ParamType, PF_Param_POPUP, "popup"},
    {Kind::ParamType, PF_Param_FLOAT_SLIDER, "float slider"},
    {Kind::ParamType, PF_Param_PATH, "path"},
    {Kind::ParamType, PF_Param_GROUP_START, "group start"},
    {Kind::ParamType, PF_Param_GROUP_END, "group end"},

    {Kind::OutFlag, PF_OutFlag_WIDE_TIME_INPUT, "PF_OutFlag_WIDE_TIME_INPUT"},
    {Kind::OutFlag, PF_OutFlag_DISPLAY_ERROR_MESSAGE, "PF_OutFlag_DISPLAY_ERROR_MESSAGE"},
    {Kind::OutFlag, PF_OutFlag_PIX_INDEPENDENT, "PF_OutFlag_PIX_INDEPENDENT"},
    {Kind::OutFlag, PF_OutFlag_I_AM_OBSOLETE, "PF_OutFlag_I_AM_OBSOLETE"},
    {Kind::OutFlag, PF_OutFlag_DEEP_COLOR_AWARE, "PF_OutFlag_DEEP_COLOR_AWARE"},
    {Kind::OutFlag, PF_OutFlag_SEND_UPDATE_PARAMS_UI, "PF_OutFlag_SEND_UPDATE_PARAMS_UI"},

    {Kind::OutFlag2, PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS, "PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS"},
    {Kind::OutFlag2, PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG, "PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG"},
    {Kind::OutFlag2, PF_OutFlag2_SUPPORTS_THREADED_RENDERING, "PF_OutFlag2_SUPPORTS_THREADED_RENDERING"},

    {Kind::ParamFlag, PF_ParamFlag_CANNOT_TIME_VARY, "PF_ParamFlag_CANNOT_TIME_VARY"},
    {Kind::ParamFlag, PF_ParamFlag_CANNOT_INTERP, "PF_ParamFlag_CANNOT_INTERP"},
    {Kind::ParamFlag, PF_ParamFlag_START_COLLAPSED, "PF_ParamFlag_START_COLLAPSED"},
    {Kind::ParamFlag, PF_ParamFlag_SUPERVISE, "PF_ParamFlag_SUPERVISE"},
    {Kind::ParamFlag, PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN, "PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN"},
};

// Returns the first row that matches, or null when there is none; callers must test for null
// before making a string of it.
const char* nameOf(Kind kind, A_long value) {
    for (const HostName& n : hostNames)
        if (n.kind == kind && n.value == value) return n.name;
    return nullptr;
}

// Collects the names of the set bits and remembers which bits they covered. If the table named
// bits 2 and 8, flags 11 would give two names, named 10 and unnamed 1.
FlagNames setBits(Kind kind, A_long flags) {
    FlagNames out;
    A_long named = 0;
    for (const HostName& n : hostNames)
        if (n.kind == kind && (flags & n.value)) {
            out.names.push_back(n.name);
            named |= n.value;
        }
    // Bits without a row are kept here, so a caller can still show them; zero means that every set
    // bit was named.
    out.unnamed = flags & ~named;
    return out;
}

}  // namespace

std::string errorName(PF_Err err) {
    const char* name = nameOf(Kind::Error, err);
    // Zero has a row of its own, so success is shown by name and not as an unknown code.
    if (!name) return "error " + std::to_string(err);
    return std::string(name) + " (" + std::to_string(err) + ")";
}

std::string commandName(PF_Cmd cmd) {
    const char* name = nameOf(Kind::Command, cmd);
    // The fallback is a std::string, so the whole expression is one, and a null name is never
    // converted.
    return name ? name : "command " + std::to_string(cmd);
}

std::string paramTypeName(PF_ParamType type) {
    const char* name = nameOf(Kind::ParamType, type);
    return name ? name : "type " + std::to_string(type);
}

FlagNames outFlagNames(PF_OutFlags flags) { return setBits(Kind::OutFlag, flags); }
FlagNames outFlag2Names(PF_OutFlags2 flags) { return setBits(Kind::OutFlag2, flags); }
FlagNames paramFlagNames(PF_ParamFlags flags) { return setBits(Kind::ParamFlag, flags); }

}  // namespace emulator

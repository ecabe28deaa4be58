#include "cli/info_command.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

namespace {

struct FlagName {
    A_long bit;
    const char* name;
};

const FlagName outFlagNames[] = {
    {PF_OutFlag_WIDE_TIME_INPUT, "PF_OutFlag_WIDE_TIME_INPUT"},
    {PF_OutFlag_DISPLAY_ERROR_MESSAGE, "PF_OutFlag_DISPLAY_ERROR_MESSAGE"},
    {PF_OutFlag_PIX_INDEPENDENT, "PF_OutFlag_PIX_INDEPENDENT"},
    {PF_OutFlag_I_AM_OBSOLETE, "PF_OutFlag_I_AM_OBSOLETE"},
    {PF_OutFlag_DEEP_COLOR_AWARE, "PF_OutFlag_DEEP_COLOR_AWARE"},
    {PF_OutFlag_SEND_UPDATE_PARAMS_UI, "PF_OutFlag_SEND_UPDATE_PARAMS_UI"},
};

const FlagName outFlag2Names[] = {
    {PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS, "PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS"},
    {PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG, "PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG"},
    {PF_OutFlag2_SUPPORTS_THREADED_RENDERING, "PF_OutFlag2_SUPPORTS_THREADED_RENDERING"},
};

template <size_t N>
std::string flagLine(A_long flags, const FlagName (&names)[N]) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(flags));
    std::string line = hex;
    A_long known = 0;
    for (const FlagName& f : names)
        if (flags & f.bit) {
            line += "  " + std::string(f.name);
            known |= f.bit;
        }
    if (flags & ~known) {
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(flags & ~known));
        line += std::string("  (other bits ") + hex + ")";
    }
    return line;
}

std::string fourCharacters(A_long code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((code >> shift) & 0xFF);
    return s;
}

}  // namespace

int printInfo(emulator::Host& host, std::ostream& out) {
    const emulator::PluginRecord& r = host.record();
    emulator::CommandResult global = host.send(PF_Cmd_GLOBAL_SETUP);
    emulator::CommandResult about = host.send(PF_Cmd_ABOUT);
    const A_u_long v = global.out.my_version;
    char version[64];
    std::snprintf(version, sizeof version, "%u.%u.%u (my_version 0x%X = %u)", (v >> 19) & 0x7, (v >> 15) & 0xF,
                  (v >> 11) & 0xF, v, v);

    out << "Display name:  " << r.displayName << "\n"
        << "Match name:    " << r.matchName << "\n"
        << "Category:      " << r.category << "\n"
        << "Entry point:   " << r.entryPoint << "\n"
        << "Kind:          '" << fourCharacters(r.kind) << "'\n"
        << "API version:   " << r.apiVersionMajor << "." << r.apiVersionMinor << " (reserved " << r.reservedInfo
        << ")\n"
        << "Module:        " << host.modulePath() << "\n"
        << "Version:       " << version << "\n"
        << "out_flags:     " << flagLine(global.out.out_flags, outFlagNames) << "\n"
        << "out_flags2:    " << flagLine(global.out.out_flags2, outFlag2Names) << "\n"
        << "About:\n";
    std::string text = about.out.return_msg;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out << "  " << text.substr(start, end - start) << "\n";
        start = end + 1;
    }
    if (global.err || about.err) {
        out << "(the module answered with " << emulator::errorName(global.err ? global.err : about.err) << ")\n";
        return 1;
    }
    return 0;
}

}  // namespace cli

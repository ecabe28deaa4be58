/*
 * Asks the loaded module about itself with two commands, global setup and then about, and prints
 * the answers beside the record the host already holds. Setup supplies the version and both flag
 * words, about supplies the text. The report is printed even if a command fails; the failure shows
 * only in the last line and the return value.
 */
#include "cli/info_command.h"

#include <cstdio>
#include <string>

namespace cli {

namespace {

// The word in hex, then the host's name of each bit set, then the bits it does not name.
std::string flagLine(A_long flags, const emulator::FlagNames& named) {
    // Sixteen bytes hold "0x", eight digits and the terminator; the buffer can be reused below
    // because line has its own copy.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(flags));
    std::string line = hex;
    for (const std::string& name : named.names) line += "  " + name;
    if (named.unnamed) {
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(named.unnamed));
        line += std::string("  (other bits ") + hex + ")";
    }
    return line;
}

// Highest byte first: 0x65465854 gives "eFXT".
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
    // The version is packed in bit fields, three bits from bit 19, then four from bit 15 and four
    // from bit 11: 595968 (0x91800) prints as 1.2.3.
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
        << "out_flags:     " << flagLine(global.out.out_flags, emulator::outFlagNames(global.out.out_flags)) << "\n"
        << "out_flags2:    " << flagLine(global.out.out_flags2, emulator::outFlag2Names(global.out.out_flags2)) << "\n"
        << "About:\n";
    std::string text = about.out.return_msg;
    size_t start = 0;
    // Empty text prints nothing, and a final newline adds no blank line.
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

#include "emulator/ledger_keys.h"

#include <cstdio>

namespace emulator::ledgerKey {

namespace {

std::string at(const std::string& what, const void* address) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", address);
    return what + " " + buffer;
}

}  // namespace

std::string suite(const char* name, int32_t version) {
    return "suite \"" + std::string(name ? name : "(null)") + "\" version " + std::to_string(version);
}

std::string handle(const char* kind, const void* handle) { return at(kind, handle); }

std::string handleLock(const void* handle) { return at("memory handle", handle) + " lock"; }

std::string world(const void* pixels) { return at("world", pixels); }

std::string checkedOutParam(const PF_ParamDef* def) { return at("checked-out parameter at", def); }

std::string checkedOutMask(PF_PathID id) { return "checked-out mask " + std::to_string(id); }

}  // namespace emulator::ledgerKey

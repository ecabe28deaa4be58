#include "emulator/ledger_keys.h"

#include <cstdint>

namespace emulator::ledgerKey {

namespace {

// "<what> 0x<address in lower-case hex>", as printf's %p writes it; a key is made
// for every handle issued and released, so without printf's formatting machinery.
std::string at(const std::string& what, const void* address) {
    auto value = reinterpret_cast<std::uintptr_t>(address);
    if (value == 0) return what + " (nil)";
    char digits[2 * sizeof value];
    char* end = digits + sizeof digits;
    char* first = end;
    for (; value; value >>= 4) *--first = "0123456789abcdef"[value & 0xF];
    std::string key;
    key.reserve(what.size() + 3 + static_cast<std::size_t>(end - first));
    key.append(what).append(" 0x").append(first, end);
    return key;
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

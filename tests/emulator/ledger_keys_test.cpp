#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "emulator/ledger_keys.h"

namespace emulator::testing {
namespace {

// Keys name addresses as printf's %p does, so the leak and violation messages
// that quote them read the same: null, one digit, a heap address, every bit set.
TEST(LedgerKeys, AddressesReadAsPrintfWritesThem) {
    const std::uintptr_t addresses[] = {0, 0x1, 0xa, 0x10, 0x55d0c3a4f2b0, 0x7ffd12345678, UINTPTR_MAX};
    for (const std::uintptr_t value : addresses) {
        const void* address = reinterpret_cast<const void*>(value);
        char printed[32];
        std::snprintf(printed, sizeof printed, "%p", address);
        EXPECT_EQ(ledgerKey::handle("segment preparation", address), std::string("segment preparation ") + printed);
        EXPECT_EQ(ledgerKey::world(address), std::string("world ") + printed);
        EXPECT_EQ(ledgerKey::handleLock(address), std::string("memory handle ") + printed + " lock");
    }
}

}  // namespace
}  // namespace emulator::testing

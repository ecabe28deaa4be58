#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/call_log.h"
#include "emulator/ledger.h"
#include "emulator/ledger_keys.h"

namespace emulator::testing {
namespace {

// Issued references are counted by kind and address, yet a leak reads exactly as
// if they had been held by name: every hold once per count, all in name order.
TEST(Ledger, IssuedHoldsReportAsTheirNamesAmongNamedOnes) {
    int a = 0, b = 0;
    Ledger ledger;
    ledger.acquire(ledgerKey::world(&a));
    ledger.acquireIssued("stream", &b);
    ledger.acquireIssued("stream", &b);
    ledger.acquireIssued("memory handle", &a);
    ledger.acquire(ledgerKey::suite("PF Handle Suite", 1));

    std::vector<std::string> expected = {ledgerKey::world(&a), ledgerKey::handle("stream", &b),
                                         ledgerKey::handle("stream", &b), ledgerKey::handle("memory handle", &a),
                                         ledgerKey::suite("PF Handle Suite", 1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ledger.outstanding(), expected);

    // A kind and an address together name a hold: neither alone releases it.
    EXPECT_FALSE(ledger.releaseIssued("stream", &a));
    EXPECT_FALSE(ledger.releaseIssued("memory handle", &b));
    EXPECT_TRUE(ledger.releaseIssued("stream", &b));
    EXPECT_TRUE(ledger.releaseIssued("stream", &b));
    EXPECT_FALSE(ledger.releaseIssued("stream", &b));
    EXPECT_TRUE(ledger.releaseIssued("memory handle", &a));

    ledger.acquireIssued("stream", &b);
    ledger.forgetAll();
    EXPECT_TRUE(ledger.outstanding().empty());
    EXPECT_FALSE(ledger.releaseIssued("stream", &b));
}

// The log keeps a call's name as given and hands out records with it, by name too.
TEST(CallLog, RecordsCarryTheNameDetailAndResult) {
    CallLog log;
    const std::size_t first = log.add("PF_PathPrepareSegLength", {"", 3, 0}, PF_Err_NONE);
    log.add("AEGP_GetNewStreamValue", {"parameter 2", -1, 40}, PF_Err_OUT_OF_MEMORY);
    log.add("PF_PathPrepareSegLength", {"", 4, 0}, PF_Err_NONE);
    log.setResult(first, PF_Err_INVALID_INDEX);

    const std::vector<CallRecord> all = log.records();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].function, "PF_PathPrepareSegLength");
    EXPECT_EQ(all[0].index, 3);
    EXPECT_EQ(all[0].result, PF_Err_INVALID_INDEX);
    EXPECT_EQ(all[1].function, "AEGP_GetNewStreamValue");
    EXPECT_EQ(all[1].detail, "parameter 2");
    EXPECT_EQ(all[1].time, 40);
    EXPECT_EQ(all[1].result, PF_Err_OUT_OF_MEMORY);

    const std::vector<CallRecord> prepared = log.calls("PF_PathPrepareSegLength");
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_EQ(prepared[1].index, 4);
    EXPECT_TRUE(log.calls("PF_PathGetSegLength").empty());
}

}  // namespace
}  // namespace emulator::testing

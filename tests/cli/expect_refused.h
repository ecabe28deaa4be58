// What every refusal of bad input looks like: exit status 2, one line on
// standard error holding the key part of the message, nothing on standard output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/command_run.h"

namespace cli::testing {

inline void expectRefused(const CommandResult& r, const std::string& message) {
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << "printed: " << r.err << "expected: " << message;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message, printed: " << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace cli::testing

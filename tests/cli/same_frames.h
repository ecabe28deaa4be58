// The check that ends every "this way writes what that way writes" test: two
// folders hold the same frame files, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_run.h"

namespace cli::testing {

// The names of a folder's files, sorted.
inline std::vector<std::string> sortedEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fails naming the first file that one folder has and the other has not, or
// that differs between them.
inline ::testing::AssertionResult sameFrames(const std::string& expectedDir, const std::string& actualDir) {
    const std::vector<std::string> expected = sortedEntries(expectedDir), actual = sortedEntries(actualDir);
    for (const std::string& name : expected)
        if (!std::binary_search(actual.begin(), actual.end(), name))
            return ::testing::AssertionFailure() << actualDir << " lacks " << name;
    for (const std::string& name : actual)
        if (!std::binary_search(expected.begin(), expected.end(), name))
            return ::testing::AssertionFailure() << actualDir << " has " << name << " too";
    for (const std::string& name : expected)
        if (readFile(expectedDir + "/" + name) != readFile(actualDir + "/" + name))
            return ::testing::AssertionFailure() << name << " differs between " << expectedDir << " and " << actualDir;
    return ::testing::AssertionSuccess();
}

}  // namespace cli::testing

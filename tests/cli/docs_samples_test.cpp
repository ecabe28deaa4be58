// The command output the docs show is what the command prints: every block
// under "<!-- output of: knotwisp ARGS -->" (scripts/docs-text writes them).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/command_run.h"

namespace cli::testing {
namespace {

// Collects every marked sample from README.md and the pages directly in docs/, then runs each
// one's arguments from the source folder and compares standard output byte for byte. A sample
// carries its page along so that a failure can say where the stale text is. Samples run in the
// folder itself, so paths in their arguments are relative to the source root.
struct Sample {
    std::string page;
    std::vector<std::string> args;
    std::string shown;
};

std::vector<Sample> samples() {
    std::vector<Sample> found;
    const std::string root = KNOTWISP_SOURCE_DIR;
    std::vector<std::string> pages{root + "/README.md"};
    for (const auto& e : std::filesystem::directory_iterator(root + "/docs"))
        if (e.path().extension() == ".md") pages.push_back(e.path().string());
    const std::string marker = "<!-- output of: knotwisp ";
    for (const std::string& page : pages) {
        std::istringstream text(readFile(page));
        for (std::string line; std::getline(text, line);) {
            if (line.rfind(marker, 0) != 0) continue;
            Sample s{page, {}, {}};
            // The last 4 characters are the closing " -->". What remains is split at blanks with
            // no regard for quotes, so an argument cannot contain a space.
            std::istringstream words(line.substr(marker.size(), line.size() - marker.size() - 4));
            for (std::string w; words >> w;) s.args.push_back(w);
            std::getline(text, line);  // the opening fence
            while (std::getline(text, line) && line != "```") s.shown += line + "\n";
            found.push_back(s);
        }
    }
    return found;
}

TEST(DocsSamples, ShowWhatTheCommandPrints) {
    const auto all = samples();
    // Without this, a changed marker would leave no samples and the test would pass having
    // compared nothing.
    ASSERT_FALSE(all.empty()) << "the user guide shows command output";
    // The process id keeps test runs at the same time from sharing capture files.
    const std::string capture = std::filesystem::temp_directory_path() / ("knotwisp-docs-" + std::to_string(::getpid()));
    for (const Sample& s : all) {
        std::string shownArgs;
        for (const auto& a : s.args) shownArgs += " " + a;
        SCOPED_TRACE(s.page + ": knotwisp" + shownArgs);
        const CommandResult r = runCommand(s.args, KNOTWISP_SOURCE_DIR, capture);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, s.shown) << "run scripts/docs-text to refresh the page";
    }
}

}  // namespace
}  // namespace cli::testing

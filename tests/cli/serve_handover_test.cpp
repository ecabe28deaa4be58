// `knotwisp serve` hands over to the studio's executable beside the command;
// the command still owns the options, and a missing studio is one clear error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/command_run.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

// The command copied into `folder` without the studio beside it, run there.
CommandResult runAlone(const TempFolder& folder, const std::string& args) {
    fs::copy_file(KNOTWISP_COMMAND_PATH, folder.file("knotwisp"), fs::copy_options::overwrite_existing);
    const std::string line = "cd '" + folder.file("") + "' && ./knotwisp " + args +
                             " </dev/null >command.out 2>command.err";
    const int status = std::system(line.c_str());
    CommandResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(folder.file("command.out"));
    r.err = readFile(folder.file("command.err"));
    return r;
}

TEST(ServeHandover, WithoutTheStudioTheCommandStillAnswersForItsOptions) {
    struct Case {
        const char* args;
        int status;
        const char* out;  // in standard output
        const char* err;  // in standard error
    } cases[] = {
        // The options are the command's: help and mistakes need no studio.
        {"serve --help", 0, "--port", ""},
        {"serve --port eighty", 2, "", "--port"},
        {"serve --colour red", 2, "", "--colour"},
        // Valid options reach for the studio, and its absence is said once.
        {"serve --port 0 --until-input-closes", 1, "", "knotwisp-studio is missing"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const CommandResult r = runAlone(folder, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST(ServeHandover, AMissingStudioIsOneLineNamingWhereItWasLookedFor) {
    TempFolder folder;
    const CommandResult r = runAlone(folder, "serve");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "knotwisp: the studio is not installed: " + folder.file("knotwisp-studio") +
                         " is missing (it is built with the command, as its knotwisp-studio target)\n");
}

}  // namespace
}  // namespace cli::testing

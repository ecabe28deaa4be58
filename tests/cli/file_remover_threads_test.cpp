// Files removed behind the thread that queued them: gone once drained, the
// rest gone once the remover ends, and a file already gone is no error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_run.h"
#include "platform/file_remover.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

TEST(FileRemover, DrainedFilesAreGoneAndTheRestGoWithIt) {
    TempFolder folder;
    for (int i = 0; i < 40; ++i) writeFile(folder.file("f" + std::to_string(i)), std::string(70000, 'x'));
    {
        platform::FileRemover remover;
        // Two threads queue at once, as the feeders of a clip in parts do; one
        // name is missing and one comes twice.
        std::thread other([&] {
            for (int i = 0; i < 20; i += 2) remover.remove(folder.file("f" + std::to_string(i)));
        });
        for (int i = 1; i < 20; i += 2) remover.remove(folder.file("f" + std::to_string(i)));
        remover.remove(folder.file("never-there"));
        remover.remove(folder.file("f1"));
        other.join();
        remover.drain();
        for (int i = 0; i < 20; ++i) EXPECT_FALSE(std::filesystem::exists(folder.file("f" + std::to_string(i)))) << i;
        EXPECT_EQ(folder.entries().size(), 20u);
        for (int i = 20; i < 40; ++i) remover.remove(folder.file("f" + std::to_string(i)));
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{}) << "the queue is finished before the remover ends";
}

}  // namespace
}  // namespace cli::testing

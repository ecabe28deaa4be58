// The pool hands a worker its first frame only once the worker has loaded its
// job: with stand-in workers, one of them slow to load, the frames all go to
// the one that is ready and the slow one is stopped rather than waited for;
// one that dies while loading fails the render with how it died.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "platform/input_error.h"
#include "cli/temp_folder.h"
#include "frames/worker_pool.h"

namespace cli::testing {
namespace {

// A stand-in worker: the first one started does `slowly` instead of loading;
// the others are ready at once and log "PID FRAME" for each frame they take.
std::string standInWorker(const std::string& folder, const std::string& slowly) {
    return "#!/bin/sh\n"
           "read scene\n"
           "read settings\n"
           "if mkdir '" + folder + "/first' 2>/dev/null; then " + slowly + "; fi\n"
           "echo '{\"ready\": true}'\n"
           "while read frame; do echo \"$$ $frame\" >> '" + folder + "/log'; echo \"{\\\"done\\\": $frame}\"; done\n";
}

std::vector<std::string> logLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(WorkerPoolStart, TheFirstFramesGoToTheWorkersReadyFirst) {
    const struct {
        const char* name;
        int workers;
        const char* slowly;   // what the first worker does instead of loading
        const char* failure;  // what the render fails with, or null when it succeeds
    } cases[] = {
        // A worker that never gets ready would hold its frame for a minute.
        {"slow to load", 2, "exec sleep 60", nullptr},
        {"killed while loading", 1, "kill -KILL $$",
         "a worker process was killed (SIGKILL) while loading the scene, most likely by the system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string worker = folder.file("worker");
        writeFile(worker, standInWorker(folder.file(""), c.slowly));
        ASSERT_EQ(chmod(worker.c_str(), 0755), 0);

        std::vector<long> done;
        std::string failure;
        try {
            frames::WorkerPool pool(frames::RenderJob{}, c.workers, worker);
            pool.render({0, 1, 2, 3}, [&](long f) { done.push_back(f); }, [] { return false; }, [] {});
        } catch (const platform::RenderFailure& e) {
            failure = e.what();
        }
        if (c.failure) {
            EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
            continue;
        }
        EXPECT_EQ(failure, "");
        EXPECT_EQ(done, (std::vector<long>{0, 1, 2, 3}));
        const std::vector<std::string> log = logLines(folder.file("log"));
        ASSERT_EQ(log.size(), 4u);
        std::set<std::string> workers;
        for (const std::string& line : log) workers.insert(line.substr(0, line.find(' ')));
        EXPECT_EQ(workers.size(), 1u) << "a frame went to the worker still loading";
    }
}

}  // namespace
}  // namespace cli::testing

#include "bench/bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "bench/diagram.h"
#include "emulator/usable_cpus.h"
#include "tests/support/xorshift.h"

namespace bench {
namespace {

struct RowJob {
    const std::function<void(int)>* body;
};

// Turns the pool's C callback back into the caller's function. It returns 0 for every row, so a
// body cannot report failure this way.
A_Err runRow(void* refcon, A_long, A_long row, A_long) {
    (*static_cast<RowJob*>(refcon)->body)(row);
    return 0;
}

// Folders made for this run, removed when it ends.
struct Scratch {
    std::filesystem::path root;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "knotwisp-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::temp_directory_path();
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Surface makeSurface() {
    return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameWidth, frameHeight),
                   cairo_surface_destroy);
}

}  // namespace

int cores() { return emulator::usableCpus(); }

emulator::IterationPool& pool(int threads) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<emulator::IterationPool>> pools;
    std::lock_guard<std::mutex> lock(mutex);
    // A new count inserts a null entry, which the next line fills. Entries are never removed, so
    // the returned reference stays valid after the lock is released.
    auto& p = pools[threads];
    if (!p) p = std::make_unique<emulator::IterationPool>(threads);
    return *p;
}

void forRows(int threads, int rows, const std::function<void(int)>& body) {
    if (threads <= 1) {
        for (int y = 0; y < rows; ++y) body(y);
        return;
    }
    // The job lives on this call's stack and only borrows the body, so neither may be used once
    // forRows returns.
    RowJob job{&body};
    pool(threads).run(rows, &job, runRow);
}

Surface fullFrameSurface() {
    Surface s = makeSurface();
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    Xorshift noise{0x12345678u};
    for (int y = 0; y < frameHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < frameWidth; ++x) {
            const std::uint32_t r = noise.next(), a = 1 + r % 255;
            auto c = [a](std::uint32_t v) { return v % (a + 1); };
            row[x] = a << 24 | c(r >> 8) << 16 | c(r >> 16) << 8 | c(r >> 24);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

Surface diagramSurface() {
    Surface s = makeSurface();
    cairo_t* cr = cairo_create(s.get());
    drawFloor(cr, maskDiagram(1000, frameWidth, frameHeight));
    cairo_destroy(cr);
    cairo_surface_flush(s.get());
    return s;
}

std::string scratchFolder(const std::string& name) {
    static Scratch scratch;
    const std::filesystem::path folder = scratch.root / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

namespace {

// Starts `args` with its output discarded; -1 when it could not. Spawned, not
// forked: a fork copies the page tables of this process, which holds every
// other benchmark's frames, and that cost (tens of ms) would be timed as the
// program's own start.
pid_t startProgram(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    for (int fd : {0, 1, 2}) ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

bool succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Forks and runs `args` to its end; `usage` gets what the kernel says of it.
bool runAndWait(const std::vector<std::string>& args, struct rusage& usage) {
    const pid_t pid = startProgram(args);
    if (pid < 0) return false;
    int status = 0;
    if (::wait4(pid, &status, 0, &usage) != pid) return false;
    return succeeded(status);
}

double seconds(const struct timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

}  // namespace

bool runProgram(const std::vector<std::string>& args, long* peakBytes) {
    struct rusage usage {};
    if (!peakBytes) return runAndWait(args, usage);
    // A child's peak counts the resident size of the process it was forked
    // from, and this one holds every other benchmark's frames; so the program
    // is started by `time`, a small fresh process, which reports its own child.
    const std::string report = scratchFolder("peak") + "/kilobytes";
    // The figure goes to a file because runAndWait sends the child's error output to /dev/null.
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), args.begin(), args.end());
    const bool ran = runAndWait(timed, usage);
    std::ifstream in(report);
    // GNU time may write a message about a failed command before the figure, so the last non-empty
    // line counts. Without a figure the peak is 0 and the call returns false.
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    *peakBytes = std::atol(last.c_str()) * 1024L;
    return ran && *peakBytes > 0;
}

bool runPrograms(const std::vector<std::vector<std::string>>& runs, int atOnce, double* cpuSeconds) {
    std::size_t next = 0;
    std::set<pid_t> running;
    bool ok = true;
    double cpu = 0;
    while (next < runs.size() || !running.empty()) {
        while (ok && running.size() < static_cast<std::size_t>(std::max(1, atOnce)) && next < runs.size()) {
            const pid_t pid = startProgram(runs[next++]);
            if (pid < 0) {
                ok = false;
                break;
            }
            running.insert(pid);
        }
        if (running.empty()) break;
        // Whichever of them ends first; another child of this process (the
        // studio's server) that ends meanwhile is not one of them.
        int status = 0;
        struct rusage usage {};
        const pid_t ended = ::wait4(-1, &status, 0, &usage);
        if (ended < 0) return false;
        if (running.erase(ended) == 0) continue;
        ok = ok && succeeded(status);
        cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    if (cpuSeconds) *cpuSeconds = cpu;
    return ok;
}

bool onPath(const std::string& program) { return runProgram({"sh", "-c", "command -v " + program}); }

std::string commandPath() { return (std::filesystem::path(KNOTWISP_COMMAND_PATH)).string(); }

}  // namespace bench

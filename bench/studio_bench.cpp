// The studio's doors under load: how long a probe waits for its answer while
// slow clients hold connections open, and how much the studio grows while a
// client sends it a chunked body far over its limit.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace bench {
namespace {

// One `knotwisp serve` for every benchmark here; it stops when this process ends.
struct Studio {
    pid_t pid = -1;
    int port = 0;
};

const Studio& studio() {
    static const Studio s = [] {
        Studio started;
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return started;
        started.pid = ::fork();
        if (started.pid == 0) {
            ::dup2(in[0], 0), ::dup2(out[1], 1);
            ::close(in[1]), ::close(out[0]);
            const std::string scene = std::string(KNOTWISP_SOURCE_DIR) + "/examples/closed-mask.json";
            ::execl(commandPath().c_str(), commandPath().c_str(), "serve", scene.c_str(), "--port", "0",
                    "--until-input-closes", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(in[0]), ::close(out[1]);  // in[1] stays open until this process ends
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const std::size_t at = line.find("127.0.0.1:");
        if (at != std::string::npos) started.port = std::stoi(line.substr(at + 10));
        return started;
    }();
    return s;
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

std::string head(const std::string& line) {
    return line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(studio().port) + "\r\n";
}

// A request for the render's progress on a fresh connection, to its reply's first bytes.
bool probe() {
    const int fd = connectTo(studio().port);
    if (fd < 0) return false;
    bool answered = sendAll(fd, head("GET /api/render") + "Connection: close\r\n\r\n");
    pollfd p{fd, POLLIN, 0};
    char first[16];
    answered = answered && ::poll(&p, 1, 30000) == 1 && ::recv(fd, first, sizeof first, 0) > 0;
    ::close(fd);
    return answered;
}

// A probe while `slow` clients send their heads a byte between probes, never finishing.
void studioProbe(benchmark::State& state) {
    if (studio().port == 0) return state.SkipWithError("the studio did not start");
    std::vector<int> slow;
    for (int i = 0; i < state.range(0); ++i) {
        slow.push_back(connectTo(studio().port));
        sendAll(slow.back(), "G");
    }
    for (auto _ : state) {
        if (!probe()) state.SkipWithError("the studio did not answer");
        state.PauseTiming();
        for (int fd : slow) sendAll(fd, "E");
        state.ResumeTiming();
    }
    for (int fd : slow) ::close(fd);
}
BENCHMARK(studioProbe)->Arg(0)->Arg(64)->ArgName("slow")->UseRealTime()->Iterations(50);

long residentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    return 0;
}

// A 256 MiB chunked body, or as much of it as the studio reads before it refuses.
void studioChunkedBody(benchmark::State& state) {
    if (studio().port == 0) return state.SkipWithError("the studio did not start");
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    long grown = 0;
    for (auto _ : state) {
        const long before = residentBytes(studio().pid);
        const int fd = connectTo(studio().port);
        sendAll(fd, head("POST /api/sessions") + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        for (int i = 0; i < 4096 && sendAll(fd, chunk); ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 1) break;  // refused
        }
        char reply[64] = {};
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1 || ::recv(fd, reply, sizeof reply - 1, 0) <= 0 ||
            std::string(reply).find(" 413 ") == std::string::npos)
            state.SkipWithError("the studio did not refuse the body");
        grown = std::max(grown, residentBytes(studio().pid) - before);
        ::close(fd);
    }
    state.counters["grown"] = static_cast<double>(grown);
    state.counters["allowed"] = 16.0 * (1 << 20);
}
BENCHMARK(studioChunkedBody)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace bench

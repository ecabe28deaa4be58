// A real `knotwisp serve` for the tests: started on a free loopback port,
// reached through a real HTTP client, and stopped when the test ends (or when
// the test process dies, since it stops once its standard input closes).
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace studio::testing {

using Json = nlohmann::ordered_json;

// A scene of examples/, the files the studio is started on.
inline std::string example(const std::string& name) { return std::string(KNOTWISP_SOURCE_DIR) + "/examples/" + name; }

class StudioProcess {
public:
    // `args` follow `knotwisp serve`; the command runs in `folder`.
    StudioProcess(const std::vector<std::string>& args, const std::string& folder) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::chdir(folder.c_str()) != 0) _exit(126);
            ::dup2(in[0], 0), ::dup2(out[1], 1);
            ::close(in[1]), ::close(out[0]);
            std::vector<std::string> all{KNOTWISP_COMMAND_PATH, "serve", "--port", "0", "--until-input-closes"};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        ::close(in[0]), ::close(out[1]);
        input_ = in[1];
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const std::size_t at = line.find("http://127.0.0.1:");
        if (at == std::string::npos) throw std::runtime_error("the studio did not start: " + line);
        port_ = std::stoi(line.substr(at + 17));
    }
    ~StudioProcess() {
        ::close(input_);
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
    }

    // Sends `signal` and waits up to `wait` for the studio to end; returns its
    // exit status, or -1 when it had not ended (it is killed then).
    int endWith(int signal, std::chrono::milliseconds wait) {
        ::kill(pid_, signal);
        const auto end = std::chrono::steady_clock::now() + wait;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    StudioProcess(const StudioProcess&) = delete;
    StudioProcess& operator=(const StudioProcess&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
        c->set_read_timeout(60);
        return c;
    }

    // A new page session; returns its id and fills `opened` with the description.
    std::string openSession(Json* opened = nullptr) const {
        const auto r = client()->Post("/api/sessions", "{}", "application/json");
        if (!r || r->status != 200) throw std::runtime_error("no session: " + (r ? r->body : std::string("no answer")));
        const Json body = Json::parse(r->body);
        if (opened) *opened = body;
        return body["session"].get<std::string>();
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

// RGBA bytes from a served frame's run-length encoding.
inline std::string decodedPixels(const std::string& encoded) {
    std::string rgba;
    for (std::size_t at = 0; at + 4 <= encoded.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(encoded[i])); };
        const std::uint32_t header = byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
        at += 4;
        if (header & 0x80000000u) {
            for (std::uint32_t i = 0; i < (header & 0x7fffffffu); ++i) rgba.append(encoded, at, 4);
            at += 4;
        } else {
            rgba.append(encoded, at, 4 * static_cast<std::size_t>(header));
            at += 4 * static_cast<std::size_t>(header);
        }
    }
    return rgba;
}

// The parameter at `index` in a panel tree, or null.
inline const Json* findParam(const Json& panel, int index) {
    for (const auto& item : panel) {
        if (item["index"] == index) return &item;
        if (item.contains("children"))
            if (const Json* found = findParam(item["children"], index)) return found;
    }
    return nullptr;
}

}  // namespace studio::testing

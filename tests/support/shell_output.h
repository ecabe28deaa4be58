// What a shell command prints on its standard output, for tests that ask a
// real program (ffprobe, make) about what the product wrote.
#pragma once

#include <cstdio>
#include <string>

inline std::string shellOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

#include "platform/temporary_name.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {
namespace {

const std::string marker = ".tmp-";
// Room for the longest process id Linux hands out (pid_max is at most 2^22),
// with digits to spare, so that a stem does not depend on the writer's pid.
constexpr std::size_t pidDigits = 10;

// Dots become underscores, so the marker is the last dot-led run of a name.
const std::string& hostPart() {
    static const std::string host = [] {
        char name[HOST_NAME_MAX + 1] = "";
        if (::gethostname(name, sizeof name) != 0) return std::string("host");
        name[HOST_NAME_MAX] = '\0';
        std::string text(name);
        std::replace(text.begin(), text.end(), '.', '_');
        std::replace(text.begin(), text.end(), '/', '_');
        return text.empty() ? std::string("host") : text;
    }();
    return host;
}

std::size_t longestName(const std::string& folder) {
    const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

std::string hashText(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

}  // namespace

std::string temporaryStem(const std::string& name, const std::string& folder) {
    const std::size_t around = 1 + marker.size() + hostPart().size() + 1 + pidDigits;
    const std::size_t most = longestName(folder);
    const std::size_t room = most > around ? most - around : 0;
    if (name.size() <= room) return name;
    const std::string hash = "~" + hashText(name);
    std::size_t keep = room > hash.size() ? room - hash.size() : 0;
    // Cut between characters, not inside one of UTF-8's several bytes.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep) + hash;
}

std::string temporaryPath(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string folder = file.parent_path().string();
    const std::string name = "." + temporaryStem(file.filename().string(), folder) + marker + hostPart() + "-" +
                             std::to_string(::getpid());
    return (file.parent_path() / name).string();
}

std::optional<TemporaryName> parseTemporaryName(const std::string& fileName) {
    const std::size_t at = fileName.rfind(marker);
    if (fileName.size() < 2 || fileName[0] != '.' || at == std::string::npos || at < 2) return std::nullopt;
    const std::string owner = fileName.substr(at + marker.size());
    if (owner.find('.') != std::string::npos) return std::nullopt;
    const std::size_t dash = owner.rfind('-');
    const std::string digits = dash == std::string::npos ? owner : owner.substr(dash + 1);
    if (digits.empty() || digits.size() > pidDigits || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return std::nullopt;
    TemporaryName parsed;
    parsed.stem = fileName.substr(1, at - 1);
    parsed.host = dash == std::string::npos ? "" : owner.substr(0, dash);
    parsed.pid = std::stol(digits);
    return parsed;
}

std::string temporaryTarget(const std::string& fileName) {
    const auto parsed = parseTemporaryName(fileName);
    return parsed ? parsed->stem : "";
}

namespace {

// When the process `pid` started, in seconds since the epoch; nothing when it
// cannot be told.
std::optional<double> startedAt(long pid) {
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // The fields after the name, from the state (the third) on; the start is the 22nd.
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) ticks = std::stoull(field);
    std::ifstream system("/proc/stat");
    long long bootTime = 0;
    for (std::string key; system >> key;)
        if (key == "btime" && system >> bootTime) break;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (ticks == 0 || bootTime == 0 || perSecond <= 0) return std::nullopt;
    return static_cast<double>(bootTime) + static_cast<double>(ticks) / static_cast<double>(perSecond);
}

}  // namespace

bool writerHasEnded(const TemporaryName& name, std::time_t lastWritten) {
    if (name.host != hostPart() || name.pid <= 0 || name.pid > INT_MAX) return false;
    if (::kill(static_cast<pid_t>(name.pid), 0) != 0 && errno == ESRCH) return true;
    // A few seconds' grace for the clocks the two times are read from.
    const std::optional<double> started = startedAt(name.pid);
    return started && *started > static_cast<double>(lastWritten) + 5;
}

}  // namespace platform

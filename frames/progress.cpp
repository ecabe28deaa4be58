#include "frames/progress.h"

#include <cmath>
#include <cstdio>

namespace frames {

namespace {

using Clock = std::chrono::steady_clock;

std::string plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "0.4 s", "12.3 s", "2 min 05 s", "1 h 02 min".
std::string durationText(double seconds) {
    char buffer[48];
    if (seconds < 60) {
        std::snprintf(buffer, sizeof buffer, "%.1f s", seconds);
    } else if (seconds < 3600) {
        const long s = std::lround(seconds);
        std::snprintf(buffer, sizeof buffer, "%ld min %02ld s", s / 60, s % 60);
    } else {
        const long m = std::lround(seconds / 60);
        std::snprintf(buffer, sizeof buffer, "%ld h %02ld min", m / 60, m % 60);
    }
    return buffer;
}

}  // namespace

Progress::Progress(std::ostream& out, Mode mode, long total)
    : out_(out), mode_(mode), total_(total), start_(Clock::now()), lastDrawn_(start_) {}

double Progress::elapsedSeconds() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

std::string Progress::line(long done) const {
    const double elapsed = elapsedSeconds();
    // The time so far moves on between frames, so a long frame never looks hung.
    std::string text = std::to_string(done) + "/" + std::to_string(total_) + " frames  " + durationText(elapsed) +
                       " so far";
    if (done > 0 && elapsed > 0) {
        const double rate = done / elapsed;
        char fps[32];
        std::snprintf(fps, sizeof fps, "%.1f", rate);
        text += "  " + std::string(fps) + " fps  " + durationText((total_ - done) / rate) + " left";
    }
    return text;
}

void Progress::update(long done) {
    // The last frame is drawn as it comes, and once.
    const bool last = done == total_ && done_ != total_;
    done_ = done;
    if (mode_ == Mode::Off) return;
    const auto now = Clock::now();
    const auto interval = mode_ == Mode::Live ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
    if (drawn_ && now - lastDrawn_ < interval && !last) return;
    lastDrawn_ = now;
    drawn_ = true;
    if (mode_ == Mode::Live)
        out_ << "\r\x1b[K" << line(done) << std::flush;
    else
        out_ << line(done) << "\n" << std::flush;
}

void Progress::finish() {
    if (mode_ == Mode::Live && drawn_) out_ << "\r\x1b[K" << std::flush;
}

std::string summaryLine(long frames, double seconds, int workers, const std::string& outDir, bool toFile) {
    std::string dir = outDir;
    if (!toFile && (dir.empty() || dir.back() != '/')) dir += "/";
    const std::string processes = workers == 1 ? "1 process" : plural(workers, "worker process", "worker processes");
    return plural(frames, "frame", "frames") + " in " + durationText(seconds) + " (" + processes + ") \u2192 " + dir;
}

}  // namespace frames

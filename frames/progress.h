// Render progress: one line redrawn in place on a terminal, plain lines when
// asked for on a pipe, and the closing summary.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace frames {

class Progress {
public:
    enum class Mode { Off, Live, Lines };

    Progress(std::ostream& out, Mode mode, long total);

    // Frames finished so far; redrawn at most ten times a second (lines: once
    // a second), also while none finishes.
    void update(long done);
    // Clears the live line so the summary takes its place.
    void finish();
    double elapsedSeconds() const;

private:
    std::string line(long done) const;

    std::ostream& out_;
    Mode mode_;
    long total_;
    long done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
    bool drawn_ = false;
};

// "48 frames in 3.2 s (4 worker processes) → knotwisp-out/".
// With `toFile`, `outDir` is the one file written: "→ out/demo.mov".
std::string summaryLine(long frames, double seconds, int workers, const std::string& outDir, bool toFile = false);

}  // namespace frames

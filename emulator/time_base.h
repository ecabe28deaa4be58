// How the host counts time: current_time and time_step in units of time_scale per second.
#pragma once

#include <cmath>

#include "hostapi/ae_types.h"

namespace emulator {

struct TimeBase {
    A_u_long timeScale = 2400;
    A_long timeStep = 100;

    // NTSC rates (23.976, 29.97, 59.94) get the host's 1001-based steps.
    static TimeBase fromFps(double fps) {
        const double ntsc = fps * 1001.0 / 1000.0;
        if (std::fabs(ntsc - std::round(ntsc)) < 1e-3 && std::fabs(fps - std::round(fps)) > 1e-3)
            return {static_cast<A_u_long>(std::lround(ntsc) * 1000), 1001};
        return {static_cast<A_u_long>(std::lround(fps * 100)), 100};
    }
    double fps() const { return static_cast<double>(timeScale) / timeStep; }
    A_long timeOfFrame(A_long frame) const { return frame * timeStep; }
    double frameAt(A_long time) const { return static_cast<double>(time) / timeStep; }
};

}  // namespace emulator

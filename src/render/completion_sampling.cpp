#include "render/completion_sampling.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "params/param_index.h"

namespace {

// A stagger that is not a finite number delays nothing.
double usableStagger(double stagger) { return std::isfinite(stagger) ? stagger : 0.0; }

double sampleCompletion(PF_InData* in_data, PF_Err& err, A_long t) {
    if (err) return 0.0;
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    // Results ignored: a failed check-out leaves the zeroed record, so the sample is 0,
    // and a check-in has nothing to give back that the frame depends on.
    PF_CHECKOUT_PARAM(in_data, paramCompletion, t, in_data->time_step, in_data->time_scale, &def);
    const double value = def.u.fs_d.value * 0.01;
    PF_CHECKIN_PARAM(in_data, &def);
    return value;
}

// t minus trunc(delay), in 64 bits, saturated to the host's 32-bit times.
A_long staggeredTime(A_long t, double delay) {
    constexpr double lowest = static_cast<double>(std::numeric_limits<int64_t>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<int64_t>::max());
    const double truncated = std::trunc(delay);
    int64_t step = 0;
    if (truncated >= highest)
        step = std::numeric_limits<int64_t>::max();
    else if (truncated <= lowest)
        step = std::numeric_limits<int64_t>::min();
    else if (std::isfinite(truncated))
        step = static_cast<int64_t>(truncated);
    int64_t next;
    if (__builtin_sub_overflow(static_cast<int64_t>(t), step, &next))
        next = step > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (next > std::numeric_limits<A_long>::max()) return std::numeric_limits<A_long>::max();
    if (next < std::numeric_limits<A_long>::min()) return std::numeric_limits<A_long>::min();
    return static_cast<A_long>(next);
}

}  // namespace

void sampleVertexCompletion(PF_InData* in_data, PF_Err& err, myParams& s) {
    const double perVertex = static_cast<double>(in_data->time_step) * usableStagger(s.stagger);
    A_long t = in_data->current_time;
    for (size_t k = 0; k < s.vertices.size(); ++k) {
        s.vertexCompletion.push_back(sampleCompletion(in_data, err, t));
        t = staggeredTime(t, perVertex);
    }
}

void sampleOutlineCompletion(PF_InData* in_data, PF_Err& err, myParams& s) {
    const double perVertex = static_cast<double>(in_data->time_step) * usableStagger(s.stagger);
    A_long t = in_data->current_time;
    for (const auto& outline : s.outlines) {
        s.pathCompletion.push_back(sampleCompletion(in_data, err, t));
        t = staggeredTime(t, static_cast<double>(outline.size()) * perVertex);
    }
}

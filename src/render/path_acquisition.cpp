#include "render/path_acquisition.h"

#include "base/first_error.h"
#include "base/scoped_owner.h"

namespace {

constexpr A_long segmentFrequency = 100;

// One segment's length; the preparation is cleaned up whatever happened.
PF_FpLong segmentLength(PF_InData* in_data, const PF_PathDataSuite1* data, PF_PathOutlinePtr path, A_long j,
                        PF_Err& err) {
    PF_PathSegPrepPtr prep = nullptr;
    PF_FpLong length = 0;
    if (!err) err = data->PF_PathPrepareSegLength(in_data->effect_ref, path, j, segmentFrequency, &prep);
    if (!err) err = data->PF_PathGetSegLength(in_data->effect_ref, path, j, &prep, &length);
    keepFirst(err, data->PF_PathCleanupSegLength(in_data->effect_ref, path, j, &prep));
    return length;
}

}  // namespace

void acquireTextOutlines(PF_InData* in_data, AEGP_SuiteHandler& suites, AEGP_LayerH layer, PF_Err& err,
                         myParams& s) {
    // Suites are fetched only for calls that run: a host without one must not
    // replace an error already recorded.
    if (err) return;
    const AEGP_TextLayerSuite1* text = suites.TextLayerSuite1();
    const A_Time time{in_data->current_time, in_data->time_scale};
    AEGP_TextOutlinesH handle = nullptr;
    err = text->AEGP_GetNewTextOutlines(layer, &time, &handle);
    // Disposed whenever it was handed out; its result counts only if nothing failed first.
    ScopedOwner outlines(
        handle, [text](AEGP_TextOutlinesH h) { return text->AEGP_DisposeTextOutlines(h); }, handle != nullptr);
    A_long count = 0;
    if (!err) err = text->AEGP_GetNumTextOutlines(handle, &count);
    if (err || count < 0) count = 0;

    s.outlines.resize(count);
    s.outlineTrims.resize(count);
    s.outlineLengths.assign(count, 0.0);

    for (A_long i = 0; i < count; ++i) {
        PF_PathOutlinePtr path = nullptr;
        A_long segments = 0;
        if (!err) err = text->AEGP_GetIndexedTextOutline(handle, i, &path);
        const PF_PathDataSuite1* data = err ? nullptr : suites.PathDataSuite1();
        if (!err) err = data->PF_PathNumSegments(in_data->effect_ref, path, &segments);
        if (err || segments < 0) segments = 0;
        s.outlines[i].assign(segments, PF_PathVertex{});
        s.outlineTrims[i].assign(segments, trimData{});
        for (A_long j = 0; j < segments; ++j) {
            PF_PathVertex v{};
            if (!err) err = data->PF_PathVertexInfo(in_data->effect_ref, path, j, &v);
            const PF_FpLong length = segmentLength(in_data, data, path, j, err);
            s.outlineLengths[i] += length;
            s.outlineTrims[i][j] = trimData{length, 0, 0};
            v.x *= s.downsampleX, v.tan_in_x *= s.downsampleX, v.tan_out_x *= s.downsampleX;
            v.y *= s.downsampleY, v.tan_in_y *= s.downsampleY, v.tan_out_y *= s.downsampleY;
            s.vertices.push_back(v);
            s.outlines[i][j] = v;
        }
    }
    if (outlines.held()) keepFirst(err, outlines.release());
}

void acquireMask(PF_InData* in_data, AEGP_SuiteHandler& suites, PF_Err& err, myParams& s) {
    // As for text: no suite is fetched for calls that do not run.
    if (err) return;
    const PF_PathQuerySuite1* query = suites.PathQuerySuite1();
    PF_PathOutlinePtr path = nullptr;
    err = query->PF_CheckoutPath(in_data->effect_ref, s.maskId, in_data->current_time, in_data->time_step,
                                 in_data->time_scale, &path);
    if (err) return;
    // Checked in after every checkout, also after a failure inside the loop.
    const PF_PathID id = s.maskId;
    ScopedOwner mask(path, [in_data, query, id](PF_PathOutlinePtr p) {
        return query->PF_CheckinPath(in_data->effect_ref, id, true, p);
    });
    // The host gives a null path for a mask id it does not have: an empty mask, still checked in.
    if (!path) {
        keepFirst(err, mask.release());
        return;
    }
    const PF_PathDataSuite1* data = suites.PathDataSuite1();
    A_long segments = 0;
    err = data->PF_PathNumSegments(in_data->effect_ref, path, &segments);
    if (!err) err = data->PF_PathIsOpen(in_data->effect_ref, path, &s.maskIsOpen);

    // One allocation each for the whole mask, not a growing list.
    if (!err && segments > 0) {
        s.vertices.reserve(s.vertices.size() + static_cast<std::size_t>(segments) + 1);
        s.maskTrims.reserve(static_cast<std::size_t>(segments));
    }
    for (A_long j = 0; j <= segments; ++j) {
        PF_PathVertex v{};
        if (!err) err = data->PF_PathVertexInfo(in_data->effect_ref, path, j, &v);
        if (j < segments) {
            const PF_FpLong length = segmentLength(in_data, data, path, j, err);
            s.maskLength += length;
            s.maskTrims.push_back(trimData{length, 0, 0});
        }
        s.vertices.push_back(v);
    }
    keepFirst(err, mask.release());
}

void fillPathOrder(myParams& s) {
    for (int32_t i = 0; i < static_cast<int32_t>(s.outlines.size()); ++i) s.pathOrder.push_back(i);
}

#include "render/path_acquisition.h"

namespace {

constexpr A_long segmentFrequency = 100;

void keepFirst(PF_Err& err, PF_Err next) {
    if (!err) err = next;
}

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

// Disposes the outline set if a missing suite ends the render while it is held.
class TextOutlinesGuard {
public:
    TextOutlinesGuard(const AEGP_TextLayerSuite1* suite) : suite_(suite) {}
    ~TextOutlinesGuard() {
        if (handle) suite_->AEGP_DisposeTextOutlines(handle);
    }
    PF_Err dispose() {
        const PF_Err err = suite_->AEGP_DisposeTextOutlines(handle);
        handle = nullptr;
        return err;
    }
    AEGP_TextOutlinesH handle = nullptr;

private:
    const AEGP_TextLayerSuite1* suite_;
};

// Checks the mask back in if a missing suite ends the render while it is out.
class MaskCheckoutGuard {
public:
    MaskCheckoutGuard(PF_InData* in_data, const PF_PathQuerySuite1* suite, PF_PathID id)
        : inData_(in_data), suite_(suite), id_(id) {}
    ~MaskCheckoutGuard() {
        if (checkedOut) suite_->PF_CheckinPath(inData_->effect_ref, id_, true, path);
    }
    PF_Err checkin() {
        checkedOut = false;
        return suite_->PF_CheckinPath(inData_->effect_ref, id_, true, path);
    }
    PF_PathOutlinePtr path = nullptr;
    bool checkedOut = false;

private:
    PF_InData* inData_;
    const PF_PathQuerySuite1* suite_;
    PF_PathID id_;
};

}  // namespace

void acquireTextOutlines(PF_InData* in_data, AEGP_SuiteHandler& suites, AEGP_LayerH layer, PF_Err& err,
                         myParams& s) {
    // Suites are fetched only for calls that run: a host without one must not
    // replace an error already recorded.
    if (err) return;
    const AEGP_TextLayerSuite1* text = suites.TextLayerSuite1();
    const A_Time time{in_data->current_time, in_data->time_scale};
    TextOutlinesGuard outlines(text);
    A_long count = 0;
    err = text->AEGP_GetNewTextOutlines(layer, &time, &outlines.handle);
    if (!err) err = text->AEGP_GetNumTextOutlines(outlines.handle, &count);
    if (err || count < 0) count = 0;

    s.outlines.resize(count);
    s.outlineTrims.resize(count);
    s.outlineLengths.assign(count, 0.0);

    for (A_long i = 0; i < count; ++i) {
        PF_PathOutlinePtr path = nullptr;
        A_long segments = 0;
        if (!err) err = text->AEGP_GetIndexedTextOutline(outlines.handle, i, &path);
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
    // Disposed whenever it was handed out; its result counts only if nothing failed first.
    if (outlines.handle) keepFirst(err, outlines.dispose());
}

void acquireMask(PF_InData* in_data, AEGP_SuiteHandler& suites, PF_Err& err, myParams& s) {
    // As for text: no suite is fetched for calls that do not run.
    if (err) return;
    MaskCheckoutGuard mask(in_data, suites.PathQuerySuite1(), s.maskId);
    err = suites.PathQuerySuite1()->PF_CheckoutPath(in_data->effect_ref, s.maskId, in_data->current_time,
                                                    in_data->time_step, in_data->time_scale, &mask.path);
    if (err) return;
    mask.checkedOut = true;
    // The host gives a null path for a mask id it does not have: an empty mask, still checked in.
    if (!mask.path) {
        err = mask.checkin();
        return;
    }
    const PF_PathDataSuite1* data = suites.PathDataSuite1();
    A_long segments = 0;
    err = data->PF_PathNumSegments(in_data->effect_ref, mask.path, &segments);
    if (!err) err = data->PF_PathIsOpen(in_data->effect_ref, mask.path, &s.maskIsOpen);

    for (A_long j = 0; j <= segments; ++j) {
        PF_PathVertex v{};
        if (!err) err = data->PF_PathVertexInfo(in_data->effect_ref, mask.path, j, &v);
        if (j < segments) {
            const PF_FpLong length = segmentLength(in_data, data, mask.path, j, err);
            s.maskLength += length;
            s.maskTrims.push_back(trimData{length, 0, 0});
        }
        s.vertices.push_back(v);
    }
    keepFirst(err, mask.checkin());
}

void fillPathOrder(myParams& s) {
    for (int32_t i = 0; i < static_cast<int32_t>(s.outlines.size()); ++i) s.pathOrder.push_back(i);
}

// Masks and text outlines as paths: check-out by mask id, the text outline
// sets, and reading vertices and segment lengths.
#include "emulator/suites/path_suites.h"

#include "emulator/host_call.h"
#include "emulator/host_handles.h"
#include "emulator/layers/layer.h"
#include "emulator/layers/layer_geometry.h"
#include "emulator/layers/segment_lengths.h"
#include "emulator/ledger_keys.h"

namespace emulator {

namespace {

// Turns the opaque pointer the effect passes into a shape, but only while the host's path records
// count it as readable. The functions that read a path call this before they touch the shape, so a
// stale pointer is reported here and never dereferenced by them. A null result means the violation
// is already recorded, and the caller only has to return its error.
const PathShape* readablePath(const HostCall& call, PF_PathOutlinePtr path) {
    const PathShape* shape = call.host.handles().paths.readable(path);
    if (!shape) call.violation("of a path that is not checked out");
    return shape;
}

// The host keeps what it measured of its layer's paths.
PF_FpLong segmentLength(HostServices& host, const PathShape& shape, A_long segment, A_long frequency) {
    // The geometry object is asked only when the host has a layer; otherwise the segment is
    // measured afresh on each call.
    return host.layer() ? host.geometry().segmentLength(shape, segment, frequency)
                        : measureSegment(shape, segment, frequency);
}

// Segments run from 0 to segmentCount() - 1. On a path with 4 segments, 3 passes and 4 is refused,
// although 4 is still a valid vertex index in PathVertexInfo.
bool validSegment(const HostCall& call, const PathShape& shape, A_long segment) {
    if (segment >= 0 && segment < shape.segmentCount()) return true;
    call.violation("of segment " + std::to_string(segment) + ", out of range");
    return false;
}

CallNote segmentNote(PF_ProgPtr, PF_PathOutlinePtr, A_long segment) { return {"", segment}; }

// Text layer suite.
struct GetNewTextOutlines {
    static constexpr const char* name = "AEGP_GetNewTextOutlines";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, AEGP_LayerH, const A_Time* time, AEGP_TextOutlinesH*) {
        // The index field gets -1 because this call has no index. A null time is noted as 0, since
        // the note must not read through a pointer that run refuses.
        return {"", -1, time ? time->value : 0};
    }
    static A_Err run(const HostCall& call, AEGP_LayerH layer, const A_Time* time, AEGP_TextOutlinesH* outlines) {
        HostServices& host = call.host;
        if (!host.layer() || layer != layerHandle(host)) {
            call.violation("of a layer the host did not hand out");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The time has to be given, but it is not passed on when the outlines are fetched.
        if (!outlines || !time) return PF_Err_BAD_CALLBACK_PARAM;
        if (host.layer()->kind != LayerKind::Text) return PF_Err_BAD_CALLBACK_PARAM;  // only text has outlines
        // This is a reference, and the set issued below stores its address instead of a copy. The
        // vector must therefore stay where it is, with its elements unmoved, while a set is live,
        // because GetIndexedTextOutline hands out pointers into it too.
        const std::vector<PathShape>& shapes = host.geometry().textOutlines();
        host.handles().paths.outlinesLive(shapes);
        *outlines = reinterpret_cast<AEGP_TextOutlinesH>(
            host.handles().outlineSets.issue(TextOutlineSet{&shapes}, call.ledger()));
        return PF_Err_NONE;
    }
};

struct DisposeTextOutlines {
    static constexpr const char* name = "AEGP_DisposeTextOutlines";
    static constexpr OnFault onFault = OnFault::Release;
    static A_Err run(const HostCall& call, AEGP_TextOutlinesH outlines) {
        // The set has to be looked up before it is disposed of, because the outlines are reached
        // through it: outlinesEnd needs set->outlines, and set must not be used once dispose has
        // run. Swapping the two calls would read a set that has already been given up.
        TextOutlineSet* set = call.host.handles().outlineSets.live(outlines, call);
        if (!set) return PF_Err_BAD_CALLBACK_PARAM;
        call.host.handles().paths.outlinesEnd(*set->outlines);
        call.host.handles().outlineSets.dispose(outlines, call);
        return PF_Err_NONE;
    }
};

struct GetNumTextOutlines {
    static constexpr const char* name = "AEGP_GetNumTextOutlines";
    static constexpr OnFault onFault = OnFault::Refuse;
    static A_Err run(const HostCall& call, AEGP_TextOutlinesH outlines, A_long* count) {
        TextOutlineSet* set = call.host.handles().outlineSets.live(outlines, call);
        if (!set || !count) return PF_Err_BAD_CALLBACK_PARAM;
        *count = static_cast<A_long>(set->outlines->size());
        return PF_Err_NONE;
    }
};

struct GetIndexedTextOutline {
    static constexpr const char* name = "AEGP_GetIndexedTextOutline";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, AEGP_TextOutlinesH, A_long index, PF_PathOutlinePtr*) { return {"", index}; }
    // The path handed out is the address of the element inside the host's own vector; const is
    // cast away only to fit the opaque handle type. Nothing is entered in the ledger for it, so
    // the effect returns the whole set and not the single paths.
    static A_Err run(const HostCall& call, AEGP_TextOutlinesH outlines, A_long index, PF_PathOutlinePtr* path) {
        TextOutlineSet* set = call.host.handles().outlineSets.live(outlines, call);
        if (!set) return PF_Err_BAD_CALLBACK_PARAM;
        // The size is cast so that both sides of the comparison are signed. With 3 outlines, 0 to
        // 2 pass and 3 is refused; an empty set refuses every index.
        if (index < 0 || index >= static_cast<A_long>(set->outlines->size())) {
            call.violation("of outline " + std::to_string(index) + ", out of range");
            return PF_Err_INVALID_INDEX;
        }
        if (!path) return PF_Err_BAD_CALLBACK_PARAM;
        *path = reinterpret_cast<PF_PathOutlinePtr>(const_cast<PathShape*>(&(*set->outlines)[index]));
        return PF_Err_NONE;
    }
};

// Path query suite.
struct CheckoutPath {
    static constexpr const char* name = "PF_CheckoutPath";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr, PF_PathID id, A_long what_time, A_long, A_u_long,
                         PF_PathOutlinePtr*) {
        return {"mask " + std::to_string(id), -1, what_time};
    }
    // The mask is requested with the host's downsample factors. The time is not used here; it only
    // appears in the note.
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_PathID id, A_long, A_long, A_u_long,
                      PF_PathOutlinePtr* path) {
        HostServices& host = call.host;
        // This comes before anything is recorded, so a refused call leaves no check-out behind.
        if (!path) return PF_Err_BAD_CALLBACK_PARAM;
        // A mask id the layer does not have checks out as a null path, as the host's does;
        // it is still checked in.
        const PathShape* shape =
            host.layer() ? host.geometry().mask(id, host.settings().downsampleX, host.settings().downsampleY) : nullptr;
        // The check-out is recorded twice: the path records keep the id together with the shape it
        // gave, and the ledger keeps the id as something the effect still owes. CheckinPath has to
        // clear both.
        host.handles().paths.checkOutMask(id, shape);
        call.ledger().acquire(ledgerKey::checkedOutMask(id));
        *path = reinterpret_cast<PF_PathOutlinePtr>(const_cast<PathShape*>(shape));
        return PF_Err_NONE;
    }
};

struct CheckinPath {
    static constexpr const char* name = "PF_CheckinPath";
    static constexpr OnFault onFault = OnFault::Release;
    static CallNote note(const HostCall&, PF_ProgPtr, PF_PathID id, PF_Boolean, PF_PathOutlinePtr) {
        return {"mask " + std::to_string(id)};
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_PathID id, PF_Boolean, PF_PathOutlinePtr path) {
        // The id and the path are both passed, so the records can match the pair that was checked
        // out, including a null path for an unknown mask. The ledger is released only if that
        // succeeds, because the || below stops at the first failure; a check-in that does not
        // match leaves the ledger entry standing.
        const bool found = call.host.handles().paths.checkInMask(id, reinterpret_cast<const PathShape*>(path));
        if (!found || !call.ledger().release(ledgerKey::checkedOutMask(id))) {
            call.violation("of mask " + std::to_string(id) + ", which is not checked out");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        return PF_Err_NONE;
    }
};

// Path data suite.
struct PathIsOpen {
    static constexpr const char* name = "PF_PathIsOpen";
    static constexpr OnFault onFault = OnFault::Refuse;
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_PathOutlinePtr path, PF_Boolean* open) {
        const PathShape* shape = readablePath(call, path);
        if (!shape || !open) return PF_Err_BAD_CALLBACK_PARAM;
        *open = shape->reportedOpen() ? 1 : 0;
        return PF_Err_NONE;
    }
};

struct PathNumSegments {
    static constexpr const char* name = "PF_PathNumSegments";
    static constexpr OnFault onFault = OnFault::Refuse;
    // A result of n means that the other calls accept segments 0 to n - 1 and, unless the path has
    // no vertices, vertices 0 to n.
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_PathOutlinePtr path, A_long* segments) {
        const PathShape* shape = readablePath(call, path);
        if (!shape || !segments) return PF_Err_BAD_CALLBACK_PARAM;
        *segments = shape->segmentCount();
        return PF_Err_NONE;
    }
};

struct PathVertexInfo {
    static constexpr const char* name = "PF_PathVertexInfo";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr ref, PF_PathOutlinePtr path, A_long which, PF_PathVertex*) {
        return segmentNote(ref, path, which);
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_PathOutlinePtr path, A_long which, PF_PathVertex* vertex) {
        const PathShape* shape = readablePath(call, path);
        if (!shape || !vertex) return PF_Err_BAD_CALLBACK_PARAM;
        // Vertices go one further than segments, because the last segment needs an end point: with
        // 4 segments, 4 is accepted and 5 refused. The test for an empty path is needed
        // separately, since index 0 would otherwise pass on a path with 0 segments and no vertex
        // to return.
        if (which < 0 || which > shape->segmentCount() || shape->vertices.empty()) {
            call.violation("of vertex " + std::to_string(which) + ", past the last (" +
                           std::to_string(shape->segmentCount()) + ")");
            return PF_Err_INVALID_INDEX;
        }
        *vertex = shape->vertexAt(which);
        return PF_Err_NONE;
    }
};

// A preparation only ties together a shape, a segment and a frequency; no length is measured yet.
// PathGetSegLength does that with the stored frequency, and PathCleanupSegLength gives the
// preparation back.
struct PathPrepareSegLength {
    static constexpr const char* name = "PF_PathPrepareSegLength";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr ref, PF_PathOutlinePtr path, A_long segment, A_long,
                         PF_PathSegPrepPtr*) {
        return segmentNote(ref, path, segment);
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_PathOutlinePtr path, A_long segment, A_long frequency,
                      PF_PathSegPrepPtr* prep) {
        const PathShape* shape = readablePath(call, path);
        if (!shape || !prep) return PF_Err_BAD_CALLBACK_PARAM;
        if (!validSegment(call, *shape, segment)) return PF_Err_INVALID_INDEX;
        // Refusing values below 1 here means that PathGetSegLength can use the stored frequency
        // without checking it again.
        if (frequency < 1) {
            call.violation("with frequency " + std::to_string(frequency));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *prep = reinterpret_cast<PF_PathSegPrepPtr>(
            call.host.handles().preparations.issue(SegmentPreparation{shape, segment, frequency}, call.ledger()));
        return PF_Err_NONE;
    }
};

struct PathGetSegLength {
    static constexpr const char* name = "PF_PathGetSegLength";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr ref, PF_PathOutlinePtr path, A_long segment, PF_PathSegPrepPtr*,
                         PF_FpLong*) {
        return segmentNote(ref, path, segment);
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_PathOutlinePtr path, A_long segment, PF_PathSegPrepPtr* prep,
                      PF_FpLong* length) {
        const PathShape* shape = readablePath(call, path);
        if (!shape || !length) return PF_Err_BAD_CALLBACK_PARAM;
        if (!validSegment(call, *shape, segment)) return PF_Err_INVALID_INDEX;
        // The host gives no length without a preparation.
        if (!prep) {
            call.violation("without a preparation");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The effect passes the address of its handle, so the handle can be read only after the
        // null test above. The frequency comes from the preparation, as this call has no parameter
        // for it.
        const SegmentPreparation* p = call.host.handles().preparations.live(*prep, call);
        if (!p) return PF_Err_BAD_CALLBACK_PARAM;
        // Shapes are compared by address, so a preparation for an identical shape stored elsewhere
        // does not count. Preparing segment 2 and then asking for the length of segment 3 is
        // refused as well.
        if (p->path != shape || p->segment != segment) {
            call.violation("with a preparation made for another path or segment");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *length = segmentLength(call.host, *shape, segment, p->frequency);
        return PF_Err_NONE;
    }
};

struct PathCleanupSegLength {
    static constexpr const char* name = "PF_PathCleanupSegLength";
    static constexpr OnFault onFault = OnFault::Release;
    // The path and segment are ignored, because the handle alone identifies the preparation.
    // Cleaning up therefore does not require the path to be readable still.
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_PathOutlinePtr, A_long, PF_PathSegPrepPtr* prep) {
        if (!prep) return PF_Err_BAD_CALLBACK_PARAM;
        if (!*prep) return PF_Err_NONE;  // nothing was prepared
        // The effect's handle is set to null only after the disposal succeeds. A second cleanup
        // through the same variable then takes the early return above and succeeds instead of
        // disposing twice.
        if (!call.host.handles().preparations.dispose(*prep, call)) return PF_Err_BAD_CALLBACK_PARAM;
        *prep = nullptr;
        return PF_Err_NONE;
    }
};

const AEGP_TextLayerSuite1 textTable{hostCallback<GetNewTextOutlines>, hostCallback<DisposeTextOutlines>,
                                     hostCallback<GetNumTextOutlines>, hostCallback<GetIndexedTextOutline>};
const PF_PathQuerySuite1 queryTable{hostCallback<CheckoutPath>, hostCallback<CheckinPath>};
const PF_PathDataSuite1 dataTable{hostCallback<PathIsOpen>,       hostCallback<PathNumSegments>,
                                  hostCallback<PathVertexInfo>,   hostCallback<PathPrepareSegLength>,
                                  hostCallback<PathGetSegLength>, hostCallback<PathCleanupSegLength>};

}  // namespace

const AEGP_TextLayerSuite1* textLayerSuite() { return &textTable; }
const PF_PathQuerySuite1* pathQuerySuite() { return &queryTable; }
const PF_PathDataSuite1* pathDataSuite() { return &dataTable; }

}  // namespace emulator

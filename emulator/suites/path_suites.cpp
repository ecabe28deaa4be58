// Masks and text outlines as paths: check-out by mask id, the text outline
// sets, and reading vertices and segment lengths.
#include <cmath>
#include <map>
#include <mutex>

#include "emulator/handle_table.h"
#include "emulator/host_services.h"
#include "emulator/layers/layer.h"
#include "emulator/layers/layer_geometry.h"
#include "emulator/suites/effect_refs.h"
#include "emulator/suites/live_paths.h"
#include "emulator/suites/suite_tables.h"

namespace emulator {

namespace {

std::mutex pathMutex;
std::map<const PathShape*, int> livePaths;

struct TextOutlineSet {
    const std::vector<PathShape>* outlines;
};

struct MaskCheckout {
    PF_PathID id;
    const PathShape* path;
};

struct SegmentPreparation {
    const PathShape* path;
    A_long segment;
    A_long frequency;
};

HandleTable<TextOutlineSet>& outlineSets() {
    static HandleTable<TextOutlineSet> table("text outlines");
    return table;
}

std::mutex checkoutMutex;
std::multimap<PF_PathID, const PathShape*> maskCheckouts;

HandleTable<SegmentPreparation>& preparations() {
    static HandleTable<SegmentPreparation> table("segment length preparation");
    return table;
}

std::string maskKey(PF_PathID id) { return "checked-out mask " + std::to_string(id); }

const PathShape* readablePath(HostServices& host, PF_PathOutlinePtr path, const char* function) {
    const PathShape* shape = livePath(path);
    if (!shape) host.violation(std::string(function) + " of a path that is not checked out");
    return shape;
}

PF_PathVertex vertexAt(const PathShape& shape, A_long j) {
    const A_long n = static_cast<A_long>(shape.vertices.size());
    return shape.vertices[shape.closed ? j % n : j];
}

PF_FpLong cubicPoint(double p0, double p1, double p2, double p3, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// The host measures a segment as the polyline through frequency + 1 even parameter steps.
PF_FpLong segmentLength(const PathShape& shape, A_long segment, A_long frequency) {
    const PF_PathVertex a = vertexAt(shape, segment);
    const PF_PathVertex b = vertexAt(shape, segment + 1);
    double length = 0, px = a.x, py = a.y;
    for (A_long k = 1; k <= frequency; ++k) {
        const double t = static_cast<double>(k) / frequency;
        const double x = cubicPoint(a.x, a.tan_out_x, b.tan_in_x, b.x, t);
        const double y = cubicPoint(a.y, a.tan_out_y, b.tan_in_y, b.y, t);
        length += std::hypot(x - px, y - py);
        px = x, py = y;
    }
    return length;
}

// Text layer suite.
A_Err getNewTextOutlines(AEGP_LayerH layer, const A_Time* time, AEGP_TextOutlinesH* outlines) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_GetNewTextOutlines", "", -1, time ? time->value : 0)) return fault;
    if (!host.layer() || layer != layerHandle(host)) {
        host.violation("AEGP_GetNewTextOutlines of a layer the host did not hand out");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (!outlines || !time) return PF_Err_BAD_CALLBACK_PARAM;
    if (host.layer()->kind != LayerKind::Text) return PF_Err_BAD_CALLBACK_PARAM;  // only text has outlines
    const std::vector<PathShape>& shapes = host.geometry().textOutlines();
    for (const PathShape& s : shapes) pathBecomesLive(&s);
    *outlines = reinterpret_cast<AEGP_TextOutlinesH>(outlineSets().issue(TextOutlineSet{&shapes}, host.ledger()));
    return PF_Err_NONE;
}

A_Err disposeTextOutlines(AEGP_TextOutlinesH outlines) {
    HostServices& host = HostServices::active();
    const PF_Err fault = host.enterCall("AEGP_DisposeTextOutlines");
    TextOutlineSet* set = outlineSets().find(outlines);
    if (!set) {
        host.violation("AEGP_DisposeTextOutlines of outlines the host did not issue or already disposed");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    for (const PathShape& s : *set->outlines) pathEndsLife(&s);
    outlineSets().dispose(outlines, host.ledger());
    return fault;
}

A_Err getNumTextOutlines(AEGP_TextOutlinesH outlines, A_long* count) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_GetNumTextOutlines")) return fault;
    TextOutlineSet* set = outlineSets().find(outlines);
    if (!set) {
        host.violation("AEGP_GetNumTextOutlines of outlines that are not live");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (!count) return PF_Err_BAD_CALLBACK_PARAM;
    *count = static_cast<A_long>(set->outlines->size());
    return PF_Err_NONE;
}

A_Err getIndexedTextOutline(AEGP_TextOutlinesH outlines, A_long index, PF_PathOutlinePtr* path) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_GetIndexedTextOutline", "", index)) return fault;
    TextOutlineSet* set = outlineSets().find(outlines);
    if (!set) {
        host.violation("AEGP_GetIndexedTextOutline of outlines that are not live");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index < 0 || index >= static_cast<A_long>(set->outlines->size())) {
        host.violation("AEGP_GetIndexedTextOutline of outline " + std::to_string(index) + ", out of range");
        return PF_Err_INVALID_INDEX;
    }
    if (!path) return PF_Err_BAD_CALLBACK_PARAM;
    *path = reinterpret_cast<PF_PathOutlinePtr>(const_cast<PathShape*>(&(*set->outlines)[index]));
    return PF_Err_NONE;
}

// Path query suite.
PF_Err checkoutPath(PF_ProgPtr effect_ref, PF_PathID id, A_long what_time, A_long, A_u_long, PF_PathOutlinePtr* path) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_CheckoutPath", "mask " + std::to_string(id), -1, what_time))
        return fault;
    if (effect_ref != host.effectRef()) host.violation("PF_CheckoutPath with an effect_ref the host did not pass");
    if (!path) return PF_Err_BAD_CALLBACK_PARAM;
    // A mask id the layer does not have checks out as a null path, as the host's does;
    // it is still checked in.
    const PathShape* shape =
        host.layer() ? host.geometry().mask(id, host.downsampleX(), host.downsampleY()) : nullptr;
    if (shape) pathBecomesLive(shape);
    {
        std::lock_guard<std::mutex> lock(checkoutMutex);
        maskCheckouts.emplace(id, shape);
    }
    host.ledger().acquire(maskKey(id));
    *path = reinterpret_cast<PF_PathOutlinePtr>(const_cast<PathShape*>(shape));
    return PF_Err_NONE;
}

PF_Err checkinPath(PF_ProgPtr, PF_PathID id, PF_Boolean, PF_PathOutlinePtr path) {
    HostServices& host = HostServices::active();
    const PF_Err fault = host.enterCall("PF_CheckinPath", "mask " + std::to_string(id));
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(checkoutMutex);
        auto range = maskCheckouts.equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
            if (reinterpret_cast<PF_PathOutlinePtr>(const_cast<PathShape*>(it->second)) == path) {
                maskCheckouts.erase(it);
                found = true;
                break;
            }
    }
    if (!found || !host.ledger().release(maskKey(id))) {
        host.violation("PF_CheckinPath of mask " + std::to_string(id) + ", which is not checked out");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (path) pathEndsLife(reinterpret_cast<const PathShape*>(path));
    return fault;
}

// Path data suite.
PF_Err pathIsOpen(PF_ProgPtr, PF_PathOutlinePtr path, PF_Boolean* open) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_PathIsOpen")) return fault;
    const PathShape* shape = readablePath(host, path, "PF_PathIsOpen");
    if (!shape || !open) return PF_Err_BAD_CALLBACK_PARAM;
    *open = shape->reportedOpen() ? 1 : 0;
    return PF_Err_NONE;
}

PF_Err pathNumSegments(PF_ProgPtr, PF_PathOutlinePtr path, A_long* segments) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_PathNumSegments")) return fault;
    const PathShape* shape = readablePath(host, path, "PF_PathNumSegments");
    if (!shape || !segments) return PF_Err_BAD_CALLBACK_PARAM;
    *segments = shape->segmentCount();
    return PF_Err_NONE;
}

PF_Err pathVertexInfo(PF_ProgPtr, PF_PathOutlinePtr path, A_long which, PF_PathVertex* vertex) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_PathVertexInfo", "", which)) return fault;
    const PathShape* shape = readablePath(host, path, "PF_PathVertexInfo");
    if (!shape || !vertex) return PF_Err_BAD_CALLBACK_PARAM;
    if (which < 0 || which > shape->segmentCount() || shape->vertices.empty()) {
        host.violation("PF_PathVertexInfo of vertex " + std::to_string(which) + ", past the last (" +
                       std::to_string(shape->segmentCount()) + ")");
        return PF_Err_INVALID_INDEX;
    }
    *vertex = vertexAt(*shape, which);
    return PF_Err_NONE;
}

bool validSegment(HostServices& host, const PathShape& shape, A_long segment, const char* function) {
    if (segment >= 0 && segment < shape.segmentCount()) return true;
    host.violation(std::string(function) + " of segment " + std::to_string(segment) + ", out of range");
    return false;
}

PF_Err prepareSegLength(PF_ProgPtr, PF_PathOutlinePtr path, A_long segment, A_long frequency, PF_PathSegPrepPtr* prep) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_PathPrepareSegLength", "", segment)) return fault;
    const PathShape* shape = readablePath(host, path, "PF_PathPrepareSegLength");
    if (!shape || !prep) return PF_Err_BAD_CALLBACK_PARAM;
    if (!validSegment(host, *shape, segment, "PF_PathPrepareSegLength")) return PF_Err_INVALID_INDEX;
    if (frequency < 1) {
        host.violation("PF_PathPrepareSegLength with frequency " + std::to_string(frequency));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *prep = reinterpret_cast<PF_PathSegPrepPtr>(
        preparations().issue(SegmentPreparation{shape, segment, frequency}, host.ledger()));
    return PF_Err_NONE;
}

PF_Err getSegLength(PF_ProgPtr, PF_PathOutlinePtr path, A_long segment, PF_PathSegPrepPtr* prep, PF_FpLong* length) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_PathGetSegLength", "", segment)) return fault;
    const PathShape* shape = readablePath(host, path, "PF_PathGetSegLength");
    if (!shape || !length) return PF_Err_BAD_CALLBACK_PARAM;
    if (!validSegment(host, *shape, segment, "PF_PathGetSegLength")) return PF_Err_INVALID_INDEX;
    A_long frequency = 100;
    if (prep) {
        const SegmentPreparation* p = preparations().find(*prep);
        if (!p || p->path != shape || p->segment != segment) {
            host.violation("PF_PathGetSegLength with a preparation that is not live for this segment");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        frequency = p->frequency;
    }
    *length = segmentLength(*shape, segment, frequency);
    return PF_Err_NONE;
}

PF_Err cleanupSegLength(PF_ProgPtr, PF_PathOutlinePtr, A_long, PF_PathSegPrepPtr* prep) {
    HostServices& host = HostServices::active();
    const PF_Err fault = host.enterCall("PF_PathCleanupSegLength");
    if (!prep) return PF_Err_BAD_CALLBACK_PARAM;
    if (!*prep) return fault;  // nothing was prepared
    if (!preparations().dispose(*prep, host.ledger())) {
        host.violation("PF_PathCleanupSegLength of a preparation that is not live");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *prep = nullptr;
    return fault;
}

const AEGP_TextLayerSuite1 textTable{getNewTextOutlines, disposeTextOutlines, getNumTextOutlines,
                                     getIndexedTextOutline};
const PF_PathQuerySuite1 queryTable{checkoutPath, checkinPath};
const PF_PathDataSuite1 dataTable{pathIsOpen,       pathNumSegments, pathVertexInfo, prepareSegLength,
                                  getSegLength, cleanupSegLength};

}  // namespace

void pathBecomesLive(const PathShape* path) {
    std::lock_guard<std::mutex> lock(pathMutex);
    ++livePaths[path];
}

void pathEndsLife(const PathShape* path) {
    std::lock_guard<std::mutex> lock(pathMutex);
    auto it = livePaths.find(path);
    if (it != livePaths.end() && --it->second == 0) livePaths.erase(it);
}

const PathShape* livePath(PF_PathOutlinePtr path) {
    const auto* shape = reinterpret_cast<const PathShape*>(path);
    std::lock_guard<std::mutex> lock(pathMutex);
    return livePaths.count(shape) ? shape : nullptr;
}

const AEGP_TextLayerSuite1* textLayerSuite() { return &textTable; }
const PF_PathQuerySuite1* pathQuerySuite() { return &queryTable; }
const PF_PathDataSuite1* pathDataSuite() { return &dataTable; }

}  // namespace emulator

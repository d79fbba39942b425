/*
 * Turns packed geometry records into geometry objects and measures the records' length and bounds.
 * CreateGeometryFromRecord sizes the source record, copies it and hands the copy to a geometry,
 * which frees it through its holder when destroyed. Multi-part geometries keep one copied record
 * and lay a borrowing PackedGeometry over each sub-record. Walking the sub-records relies on each
 * header's count being right, because a part's start is found only by adding up the lengths before
 * it.
 */
#include "mapdata/PackedGeometry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

size_t PointRecordWords(const int32_t* record) { return 2 * size_t{RecordCount(record)} + 1; }

// Heap exhaustion comes back as null here instead of an exception, which is what the factory tests
// for.
int32_t* AllocateWords(BufferAllocator* allocator, size_t n) {
    if (allocator != nullptr) return allocator->AllocateWords(n);
    return new (std::nothrow) int32_t[n];
}

// A temporary owning holder frees the words the same way a geometry's own holder would.
void FreeWords(BufferAllocator* allocator, int32_t* words) {
    BufferHolder{words, true, allocator}.Release();
}

// Grows r without resetting it, so successive calls accumulate the bounds of several parts. The
// first point replaces an empty r outright, which keeps the empty rectangle's corner values out of
// the result.
void ExtendByPoints(Rect& r, const int32_t* record) {
    const uint32_t n = RecordCount(record);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t x = record[1 + 2 * i], y = record[2 + 2 * i];
        if (r.IsEmpty()) {
            r = Rect{x, y, x, y};
        } else {
            r.Extend(x, y);
        }
    }
}

}  // namespace

size_t RecordWords(const int32_t* record) {
    if (!IsPartsRecord(RecordType(record))) return PointRecordWords(record);
    // Starts at 1 for the outer header. Two parts of 2 and 3 points give 1 + 5 + 7 = 13 words.
    size_t words = 1;
    for (uint32_t i = 0; i < RecordCount(record); ++i) words += PointRecordWords(record + words);
    return words;
}

Rect GeometryRecordBounds(const int32_t* record) {
    Rect r;
    if (!IsPartsRecord(RecordType(record))) {
        ExtendByPoints(r, record);
        return r;
    }
    const int32_t* part = record + 1;
    for (uint32_t i = 0; i < RecordCount(record); ++i) {
        ExtendByPoints(r, part);
        part += PointRecordWords(part);
    }
    return r;
}

// --- PackedGeometry -----------------------------------------------------------

PackedGeometry::PackedGeometry(int32_t kind, int32_t* record, bool owns, BufferAllocator* allocator)
    : Geometry(kind) {
    // Must precede SetRecord, which leaves the allocator alone; the later release needs it.
    holder_.allocator = allocator;
    SetRecord(record, owns);
}

PackedGeometry::~PackedGeometry() { holder_.Release(); }

void PackedGeometry::SetRecord(int32_t* record, bool owns) {
    // Setting the same record again must not free it, so such a call changes only the ownership
    // flag.
    if (record != holder_.data) holder_.Release();
    holder_.data = record;
    holder_.owns = owns;
    if (record != nullptr) {
        // The end pointer is one past the last point: 3 points occupy words 1 to 6, and the end is
        // record + 7.
        SetPoints(record + 1, record + 1 + 2 * size_t{RecordCount(record)});
    } else {
        SetPoints(nullptr, nullptr);
    }
}

int32_t PackedGeometry::StorageSize() const {
    return holder_.data ? static_cast<int32_t>(PointRecordWords(holder_.data)) : 0;
}

PackedPointGeometry::PackedPointGeometry(int32_t* record, BufferAllocator* allocator)
    : Geometry(kGeometryPoint) {
    holder_ = BufferHolder{record, true, allocator};
    SetPoints(record + 1, record + 3);
}

PackedPointGeometry::~PackedPointGeometry() { holder_.Release(); }

// --- MultiPartGeometry --------------------------------------------------------

MultiPartGeometry::MultiPartGeometry(int32_t kind, int32_t* record, BufferAllocator* allocator)
    : Geometry(kind) {
    holder_ = BufferHolder{record, true, allocator};
    const int32_t partKind = kind == kGeometryMultiPolyline ? kGeometryPolyline : kGeometryPolygon;
    const uint32_t n = RecordCount(record);
    try {
        // With the room reserved up front, push_back cannot throw and leak the part just created.
        parts_.reserve(n);
        int32_t* part = record + 1;
        for (uint32_t i = 0; i < n; ++i) {
            // The part borrows its words, so deleting it leaves the shared record intact.
            parts_.push_back(new PackedGeometry(partKind, part, false, nullptr));
            part += PointRecordWords(part);
        }
    } catch (...) {
        // The caller still owns the record when construction fails.
        for (PackedGeometry* p : parts_) delete p;
        throw;
    }
}

MultiPartGeometry::~MultiPartGeometry() {
    // Parts point into the record, so they go before it is released.
    for (PackedGeometry* p : parts_) delete p;
    holder_.Release();
}

int32_t MultiPartGeometry::StorageSize() const {
    return holder_.data ? static_cast<int32_t>(RecordWords(holder_.data)) : 0;
}

const Geometry* MultiPartGeometry::PartAt(int32_t i) const {
    if (i < 0 || i >= PartCount()) return nullptr;
    return parts_[static_cast<size_t>(i)];
}

// --- The factory --------------------------------------------------------------

Geometry* CreateGeometryFromRecord(const int32_t* record, BufferAllocator* allocator) {
    const uint32_t type = RecordType(record);
    int32_t kind;
    switch (type) {
        case kRecordPoint:
            kind = kGeometryPoint;
            break;
        case kRecordPolyline:
            kind = kGeometryPolyline;
            break;
        case kRecordPolygon:
            kind = kGeometryPolygon;
            break;
        case kRecordLineParts:
            kind = kGeometryMultiPolyline;
            break;
        case kRecordRingParts:
            kind = kGeometryMultiPolygon;
            break;
        default:
            return nullptr;
    }
    if (IsPartsRecord(type) && RecordCount(record) == 0) return nullptr;
    // A point is the first point of its record whatever the count says; a
    // record without points reads as the origin rather than past its end.
    const size_t present = RecordWords(record);
    const size_t words = kind == kGeometryPoint ? 3 : present;
    // A point with count 0 has 1 word present but gets 3, its coordinates staying zero; one with
    // count 4 has 9 present and only the first 3 are copied.
    int32_t* copy = AllocateWords(allocator, words);
    if (copy == nullptr) return nullptr;
    std::memset(copy, 0, words * sizeof(int32_t));
    std::memcpy(copy, record, std::min(words, present) * sizeof(int32_t));
    Geometry* g = nullptr;
    try {
        switch (kind) {
            case kGeometryPoint:
                // The first allocator provides the object's storage, the second frees the copied
                // record.
                g = NewOwnedObject<PackedPointGeometry>(allocator, copy, allocator);
                break;
            case kGeometryPolyline:
            case kGeometryPolygon:
                g = NewOwnedObject<PackedGeometry>(allocator, kind, copy, true, allocator);
                break;
            default:
                g = NewOwnedObject<MultiPartGeometry>(allocator, kind, copy, allocator);
                break;
        }
    } catch (const std::bad_alloc&) {
        g = nullptr;
    }
    // No geometry took the copy over, whether storage ran out by null or by exception, so it is
    // freed here.
    if (g == nullptr) FreeWords(allocator, copy);
    return g;
}

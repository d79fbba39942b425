/*
 * Stores the points of map shapes inline, in a vector or in an external array, and gives the base
 * class a begin and end pointer to them. The base reads coordinates through those pointers alone,
 * so whatever moves or resizes the storage must set them again. The free functions below copy,
 * reverse and pick points through that common view, whichever class holds the points.
 */
#include "mapdata/Geometry.h"

#include <algorithm>
#include <utility>

PointGeometry::PointGeometry(int32_t x, int32_t y) : Geometry(kGeometryPoint), point_{x, y} {
    // The base is constructed before the array member, so the range is set in the body. Two
    // integers make one point.
    SetPoints(point_, point_ + 2);
}

SegmentGeometry::SegmentGeometry(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    : Geometry(kGeometrySegment), points_{x0, y0, x1, y1} {
    SetPoints(points_, points_ + 4);
}

PolylineGeometry::PolylineGeometry(int32_t kind, int32_t capacity) : Geometry(kind) {
    // A negative capacity counts as 0, and each point needs two integers: a capacity of 3 reserves
    // 6.
    points_.reserve(size_t(std::max(capacity, 0)) * 2);
    Repoint();
}

// Has to follow every change of the vector: growth may move the data, and even without a move the
// end shifts.
void PolylineGeometry::Repoint() { SetPoints(points_.data(), points_.data() + points_.size()); }

void PolylineGeometry::AppendPoint(int32_t x, int32_t y) {
    points_.push_back(x);
    points_.push_back(y);
    Repoint();
}

void PolylineGeometry::PrependPoint(int32_t x, int32_t y) {
    // Both values go in with one insert, so the existing points are shifted only once.
    points_.insert(points_.begin(), {x, y});
    Repoint();
}

void PolylineGeometry::RemovePoint(int32_t i) {
    // The index is not checked and must lie below PointCount(). Removing point 1 erases elements 2
    // and 3.
    points_.erase(points_.begin() + 2 * i, points_.begin() + 2 * i + 2);
    Repoint();
}

void BufferHolder::Release() {
    if (owns && data != nullptr) {
        if (allocator != nullptr) {
            allocator->FreeWords(data);
        } else {
            delete[] data;
        }
    }
    // Clearing both fields makes a second Release do nothing. The allocator is kept for the next
    // array attached.
    data = nullptr;
    owns = false;
}

BufferGeometry::BufferGeometry(int32_t kind, int32_t* array, bool owns, BufferAllocator* allocator)
    : Geometry(kind) {
    // The allocator is set first so that it is in place whenever an owned array has to be
    // released.
    holder_.allocator = allocator;
    Attach(array, 0, owns);
}

BufferGeometry::~BufferGeometry() { holder_.Release(); }

int32_t BufferGeometry::PointCount() const { return holder_.data ? holder_.data[0] : 0; }

// The count itself takes one element, so 3 points give 7.
int32_t BufferGeometry::StorageSize() const { return holder_.data ? 2 * holder_.data[0] + 1 : 0; }

void BufferGeometry::Attach(int32_t* array, int32_t, bool owns) {
    // Attaching the array already held must not free it; only the ownership flag and the range are
    // renewed.
    if (array != holder_.data) holder_.Release();
    holder_.data = array;
    holder_.owns = owns;
    if (array != nullptr) {
        // For {2, x0, y0, x1, y1} the range runs from element 1 up to element 5. The end is worked
        // out only here, so after a change of the count the array has to be attached again.
        SetPoints(array + 1, array + 1 + 2 * array[0]);
    } else {
        SetPoints(nullptr, nullptr);
    }
}

SegmentBufferGeometry::SegmentBufferGeometry(int32_t* array, bool owns, BufferAllocator* allocator)
    : Geometry(kGeometrySegment) {
    holder_.allocator = allocator;
    Attach(array, 0, owns);
}

SegmentBufferGeometry::~SegmentBufferGeometry() { holder_.Release(); }

void SegmentBufferGeometry::Attach(int32_t* array, int32_t, bool owns) {
    if (array != holder_.data) holder_.Release();
    holder_.data = array;
    holder_.owns = owns;
    if (array != nullptr) {
        // This array has no leading count; it must hold at least four integers.
        SetPoints(array, array + 4);
    } else {
        SetPoints(nullptr, nullptr);
    }
}

std::unique_ptr<Geometry> CloneGeometry(const Geometry& g) {
    const int32_t n = g.PointCount();
    switch (g.Kind()) {
        case kGeometryEmpty:
            return std::make_unique<EmptyGeometry>();
        case kGeometryPoint:
            if (n < 1) return std::make_unique<PointGeometry>();
            return std::make_unique<PointGeometry>(g.X(0), g.Y(0));
        case kGeometrySegment:
            if (n < 2) return std::make_unique<SegmentGeometry>();
            // A segment with too few points, such as one over a null array, is copied as zeros.
            return std::make_unique<SegmentGeometry>(g.X(0), g.Y(0), g.X(1), g.Y(1));
        case kGeometryPolyline:
        case kGeometryPolygon: {
            std::unique_ptr<PolylineGeometry> copy;
            if (g.Kind() == kGeometryPolyline) {
                copy = std::make_unique<PolylineGeometry>(n);
            } else {
                copy = std::make_unique<PolygonGeometry>(n);
            }
            for (int32_t i = 0; i < n; ++i) copy->AppendPoint(g.X(i), g.Y(i));
            return copy;
        }
        default:
            return nullptr;
    }
}

std::unique_ptr<PolylineGeometry> SegmentToPolyline(const Geometry& segment) {
    auto line = std::make_unique<PolylineGeometry>(2);
    for (int32_t i = 0; i < std::min(segment.PointCount(), 2); ++i) {
        line->AppendPoint(segment.X(i), segment.Y(i));
    }
    return line;
}

int ReverseGeometry(Geometry& g) {
    if (g.Kind() != kGeometrySegment && g.Kind() != kGeometryPolyline) return 0;
    int32_t n = g.PointCount();
    if (g.Kind() == kGeometrySegment) n = std::min(n, 2);
    int32_t* p = g.Begin();
    // Swaps whole pairs from both ends inwards, so x and y stay together and the middle point of
    // an odd count stays put. An external array is changed in place. With no points the loop never
    // runs, and the result is still 1.
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(p[2 * i], p[2 * j]);
        std::swap(p[2 * i + 1], p[2 * j + 1]);
    }
    return 1;
}

std::unique_ptr<PointGeometry> FirstPointGeometry(const Geometry& g) {
    int32_t k = g.Kind();
    bool handled = k == kGeometryPoint || k == kGeometrySegment || k == kGeometryPolyline;
    // A handled kind without points also gives (0, 0), which looks the same as a real point there.
    if (!handled || g.PointCount() < 1) return std::make_unique<PointGeometry>();
    return std::make_unique<PointGeometry>(g.X(0), g.Y(0));
}

std::unique_ptr<SegmentGeometry> FirstSegmentGeometry(const Geometry& g) {
    int32_t k = g.Kind();
    bool handled = k == kGeometrySegment || k == kGeometryPolyline;
    if (!handled || g.PointCount() < 2) return std::make_unique<SegmentGeometry>();
    return std::make_unique<SegmentGeometry>(g.X(0), g.Y(0), g.X(1), g.Y(1));
}

std::unique_ptr<SegmentGeometry> LastSegmentGeometry(const Geometry& g) {
    int32_t k = g.Kind();
    bool handled = k == kGeometrySegment || k == kGeometryPolyline;
    int32_t n = g.PointCount();
    if (!handled || n < 2) return std::make_unique<SegmentGeometry>();
    if (k == kGeometrySegment) n = 2;
    // A polyline of 5 points gives points 3 and 4, and a segment gives 0 and 1.
    return std::make_unique<SegmentGeometry>(g.X(n - 2), g.Y(n - 2), g.X(n - 1), g.Y(n - 1));
}

bool SameStartPoint(const Geometry& a, const Geometry& b) {
    // Two geometries without points do not count as equal.
    if (a.PointCount() < 1 || b.PointCount() < 1) return false;
    return a.X(0) == b.X(0) && a.Y(0) == b.Y(0);
}

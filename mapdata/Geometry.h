#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mapdata/OwnedObject.h"

enum GeometryKind : int32_t {
    kGeometryEmpty = 0,
    kGeometryPoint = 1,
    kGeometrySegment = 2,
    kGeometryPolyline = 3,
    kGeometryMultiPolyline = 4,
    kGeometryPolygon = 5,
    kGeometryMultiPolygon = 6,
};

// The shape of a map object: a kind and one contiguous array of int32 x,y
// pairs [Begin(), End()) in the source's units, whatever holds the points
// (inline storage, a vector, or an external counted array). A polygon is its
// outline as stored; the first point is repeated at the end only when the data
// repeats it. Multi-part kinds reach their points part by part (PartAt).
class Geometry : public OwnedObject {
public:
    int32_t Kind() const { return kind_; }
    int32_t* Begin() { return begin_; }
    const int32_t* Begin() const { return begin_; }
    const int32_t* End() const { return end_; }
    // Point i, unchecked: callers stay below PointCount().
    int32_t X(int32_t i) const { return begin_[2 * i]; }
    int32_t Y(int32_t i) const { return begin_[2 * i + 1]; }

    virtual int32_t PointCount() const { return int32_t((end_ - begin_) / 2); }
    // Element count of the external array for buffer classes, point count for
    // inline classes, 0 for vector classes.
    virtual int32_t StorageSize() const = 0;
    virtual int32_t PartCount() const { return 0; }
    virtual const Geometry* PartAt(int32_t) const { return nullptr; }
    // The external array the geometry wraps, or null.
    virtual int32_t* RawArray() const { return nullptr; }
    // Buffer classes adopt a new external array; others ignore it.
    virtual void Attach(int32_t* /*array*/, int32_t /*ignored*/, bool /*owns*/) {}
    // Growable classes only; the others answer 0 and ignore changes.
    virtual int32_t Capacity() const { return 0; }
    virtual void AppendPoint(int32_t /*x*/, int32_t /*y*/) {}
    virtual void PrependPoint(int32_t /*x*/, int32_t /*y*/) {}
    virtual void RemovePoint(int32_t /*i*/) {}

    // Releases g the way `delete` does: back to its owner allocator, or the heap.
    static void Free(Geometry* g) { delete g; }

protected:
    explicit Geometry(int32_t kind) : kind_(kind) {}
    void SetPoints(int32_t* begin, int32_t* end) {
        begin_ = begin;
        end_ = end;
    }

private:
    int32_t kind_;
    int32_t* begin_ = nullptr;
    int32_t* end_ = nullptr;
};

class EmptyGeometry : public Geometry {
public:
    EmptyGeometry() : Geometry(kGeometryEmpty) {}
    int32_t StorageSize() const override { return 0; }
};

class PointGeometry : public Geometry {
public:
    explicit PointGeometry(int32_t x = 0, int32_t y = 0);
    int32_t StorageSize() const override { return 1; }

private:
    int32_t point_[2];
};

class SegmentGeometry : public Geometry {
public:
    explicit SegmentGeometry(int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = 0, int32_t y1 = 0);
    int32_t StorageSize() const override { return 2; }

private:
    int32_t points_[4];
};

// A line whose points live in a vector; Begin()/End() follow the vector as it
// moves.
class PolylineGeometry : public Geometry {
public:
    // Empty, with room reserved for capacity points.
    explicit PolylineGeometry(int32_t capacity = 0)
        : PolylineGeometry(kGeometryPolyline, capacity) {}
    int32_t StorageSize() const override { return 0; }
    int32_t Capacity() const override { return int32_t(points_.capacity() / 2); }
    void AppendPoint(int32_t x, int32_t y) override;
    void PrependPoint(int32_t x, int32_t y) override;
    void RemovePoint(int32_t i) override;

protected:
    PolylineGeometry(int32_t kind, int32_t capacity);

private:
    void Repoint();
    std::vector<int32_t> points_;
};

class PolygonGeometry : public PolylineGeometry {
public:
    explicit PolygonGeometry(int32_t capacity = 0) : PolylineGeometry(kGeometryPolygon, capacity) {}
};

// An external array and who frees it: through the allocator when one is given,
// else with delete[]; nothing when not owned.
struct BufferHolder {
    int32_t* data = nullptr;
    bool owns = false;
    BufferAllocator* allocator = nullptr;

    void Release();
};

// A polyline (kind 3) or polygon (kind 5) over an external counted array
// {n, x0, y0, ...}, as PointBuffer::Detach hands them out. Its size is fixed:
// the point changes of the growable classes do nothing here.
class BufferGeometry : public Geometry {
public:
    explicit BufferGeometry(int32_t kind, int32_t* array = nullptr, bool owns = false,
                            BufferAllocator* allocator = nullptr);
    ~BufferGeometry() override;
    int32_t PointCount() const override;
    int32_t StorageSize() const override;
    int32_t* RawArray() const override { return holder_.data; }
    void Attach(int32_t* array, int32_t ignored, bool owns) override;
    int32_t Capacity() const override { return PointCount(); }

private:
    BufferHolder holder_;
};

// A segment over an external array {x0, y0, x1, y1}.
class SegmentBufferGeometry : public Geometry {
public:
    explicit SegmentBufferGeometry(int32_t* array = nullptr, bool owns = false,
                                   BufferAllocator* allocator = nullptr);
    ~SegmentBufferGeometry() override;
    int32_t StorageSize() const override { return 4; }
    int32_t* RawArray() const override { return holder_.data; }
    void Attach(int32_t* array, int32_t ignored, bool owns) override;

private:
    BufferHolder holder_;
};

// A heap copy of g (no owner): a vector geometry for lines and polygons
// whatever held g's points; null for multi-part and unknown kinds.
std::unique_ptr<Geometry> CloneGeometry(const Geometry& g);
std::unique_ptr<PolylineGeometry> SegmentToPolyline(const Geometry& segment);
// Reverses a segment or a polyline in place (1); anything else is left as it
// is (0), polygons included.
int ReverseGeometry(Geometry& g);
// The first point of a point, segment or polyline; (0, 0) for other kinds.
std::unique_ptr<PointGeometry> FirstPointGeometry(const Geometry& g);
// The first two points of a segment or polyline; zeros for other kinds.
std::unique_ptr<SegmentGeometry> FirstSegmentGeometry(const Geometry& g);
// The last two points of a segment or polyline; zeros for other kinds.
std::unique_ptr<SegmentGeometry> LastSegmentGeometry(const Geometry& g);
// Whether both geometries have a first point and the two are equal.
bool SameStartPoint(const Geometry& a, const Geometry& b);

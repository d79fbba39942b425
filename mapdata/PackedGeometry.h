// Geometries over packed geometry records, the shape format of decoded map
// blocks:
//   word 0      type in bits 0-7, count in bits 8-31
//   types 1, 2, 3, 5, 6: count points follow, each two words (x, y)
//   types 66, 67: count sub-records follow, each a point record as above
// Type 66 is a list of polylines, type 67 a list of polygon rings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapdata/Geometry.h"
#include "mapdata/Rect.h"

inline constexpr uint32_t kRecordPoint = 1;
inline constexpr uint32_t kRecordPolyline = 2;
inline constexpr uint32_t kRecordPolygon = 3;
inline constexpr uint32_t kRecordLineParts = 66;
inline constexpr uint32_t kRecordRingParts = 67;

inline uint32_t RecordType(const int32_t* record) {
    return static_cast<uint32_t>(record[0]) & 0xFFu;
}
inline uint32_t RecordCount(const int32_t* record) { return static_cast<uint32_t>(record[0]) >> 8; }
inline bool IsPartsRecord(uint32_t type) {
    return type == kRecordLineParts || type == kRecordRingParts;
}

// Words of the whole record, sub-records included.
size_t RecordWords(const int32_t* record);

// Bounds of every point of the record, sub-records of types 66 and 67
// included; {0, 0, -1, -1} when it has none.
Rect GeometryRecordBounds(const int32_t* record);

// A polyline (kind 3) or polygon (kind 5) over one point record: its points
// are words 1 .. 2·count of the record. Owning the record, it frees it on
// destruction through the allocator (or with delete[] without one).
class PackedGeometry : public Geometry {
public:
    PackedGeometry(int32_t* record, bool owns, BufferAllocator* allocator)
        : PackedGeometry(kGeometryPolyline, record, owns, allocator) {}
    // kind is kGeometryPolyline or kGeometryPolygon.
    PackedGeometry(int32_t kind, int32_t* record, bool owns, BufferAllocator* allocator);
    ~PackedGeometry() override;

    // Replaces the record, freeing an owned previous one first.
    void SetRecord(int32_t* record, bool owns);

    // The record's length in words, 2·count + 1.
    int32_t StorageSize() const override;
    int32_t* RawArray() const override { return holder_.data; }
    int32_t Capacity() const override { return PointCount(); }

private:
    BufferHolder holder_;
};

// The point of a point record (words 1 and 2, whatever the count says),
// owning the record.
class PackedPointGeometry : public Geometry {
public:
    PackedPointGeometry(int32_t* record, BufferAllocator* allocator);
    ~PackedPointGeometry() override;
    int32_t StorageSize() const override { return 3; }
    int32_t* RawArray() const override { return holder_.data; }

private:
    BufferHolder holder_;
};

// The geometry of a record of several parts: kind 6 (rings, from type 67)
// with polygon parts, or kind 4 (lines, from type 66) with polyline parts.
// It owns the copied record; its parts point into it. Points are reached
// part by part.
class MultiPartGeometry : public Geometry {
public:
    // record: a type 66 or 67 record of at least one part.
    MultiPartGeometry(int32_t kind, int32_t* record, BufferAllocator* allocator);
    ~MultiPartGeometry() override;

    int32_t StorageSize() const override;
    int32_t PartCount() const override { return static_cast<int32_t>(parts_.size()); }
    const Geometry* PartAt(int32_t i) const override;
    int32_t* RawArray() const override { return holder_.data; }

private:
    BufferHolder holder_;
    std::vector<PackedGeometry*> parts_;
};

// A new geometry over a copy of the record (words from the allocator, or the
// heap without one), owned by the caller: a point, polyline or polygon for
// types 1, 2 and 3, a multi-polyline for 66 and a multi-polygon for 67; null
// for types 5 and 6, for 66 or 67 without parts, for unknown types and when
// memory is exhausted.
Geometry* CreateGeometryFromRecord(const int32_t* record, BufferAllocator* allocator);

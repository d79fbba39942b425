// Pieces shared by the overlay layers of the map view that hand out plain
// lines: a polyline object over a fresh point record, and the per-kind style
// store whose answers are widened by a fixed number of pixels. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "mapdata/GeometryStyle.h"

class BufferAllocator;
class MapObject;

// One point of an overlay line, in its layer's map units.
struct LinePoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const LinePoint&, const LinePoint&) = default;
};

// Appends p unless it repeats the last point of the list.
inline void AppendDistinct(std::vector<LinePoint>& line, LinePoint p) {
    if (line.empty() || !(line.back() == p)) line.push_back(p);
}

// A single-geometry object holding a polyline over a new point record
// (header count * 256 + 2, then the x, y pairs), record and object taken
// from the allocator (the heap without one). Null when memory is exhausted.
MapObject* NewLineObject(const LinePoint* points, size_t count, BufferAllocator* allocator);
inline MapObject* NewLineObject(const std::vector<LinePoint>& points,
                                BufferAllocator* allocator) {
    return NewLineObject(points.data(), points.size(), allocator);
}

// Styles stored by key; each answer is a copy whose line pen is wider by the
// store's extra width, or a default style for a key never stored. The answer
// lives until the next Get.
class WidenedStyles {
public:
    explicit WidenedStyles(int32_t extraWidth) : extraWidth_(extraWidth) {}
    // Stores a copy, replacing an earlier one of that key; always 1.
    int Set(int32_t key, const GeometryStyle& style);
    const GeometryStyle* Get(int32_t key);

private:
    int32_t extraWidth_;
    std::map<int32_t, GeometryStyle> styles_;
    GeometryStyle answer_;
};

// Per-row buckets of polygon edges for the active-edge scan fill. Edges are
// kept in one pool that Clear rewinds, so filling polygons frame after frame
// asks the heap for nothing once the largest polygon has been seen. UI thread
// only.
#pragma once

#include <cstdint>
#include <vector>

struct PointList;

// One non-horizontal ring edge. It covers rows from its upper end point's
// row up to endRow - 1.
struct PolygonEdge {
    int32_t x = 0;   // 16.16, x at the current row (starts at the upper end point)
    int32_t dx = 0;  // 16.16, change of x per row
    int32_t z = 0;   // 16.16 depth and its step, for depth fills
    int32_t dz = 0;
    int32_t endRow = 0;  // row of the lower end point
    int32_t next = -1;   // next edge of the bucket (pool index), -1 at the end
};

class EdgeTable {
public:
    // One empty bucket per row (none for rows <= 0).
    explicit EdgeTable(int32_t rows);

    int32_t Rows() const { return static_cast<int32_t>(heads_.size()); }
    // Lowest start row and highest end row inserted since construction; -1
    // while nothing was inserted. The first insertion sets both to its start
    // row.
    int32_t MinRow() const { return minRow_; }
    int32_t MaxRow() const { return maxRow_; }

    // Adds a copy of edge to bucket row, before the first edge whose x is
    // smaller, or equal with a dx not greater (x descending, then dx
    // descending). Rows outside the table are ignored.
    void Insert(int32_t row, const PolygonEdge& edge);
    // Empties every bucket and the pool; MinRow and MaxRow stay.
    void Clear();

    // Pool index of the first edge of bucket row, -1 when empty.
    int32_t First(int32_t row) const { return heads_[row]; }
    PolygonEdge& Edge(int32_t index) { return edges_[index]; }
    int32_t EdgeCount() const { return static_cast<int32_t>(edges_.size()); }

private:
    std::vector<int32_t> heads_;
    std::vector<PolygonEdge> edges_;
    int32_t minRow_ = -1;
    int32_t maxRow_ = -1;
};

// Clear, then one edge per consecutive point pair of each ring with
// different rows: x = upper x in 16.16, dx = (lower x - upper x) * 65536 /
// rows (truncating), endRow = lower row, inserted at the upper row.
void BuildEdgeTable(EdgeTable& table, const PointList* rings, int32_t ringCount);

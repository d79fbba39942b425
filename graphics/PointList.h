// Counted point arrays handed from the canvas to the drawers and the
// scan-line rasteriser. The arrays come from the scratch pools and live until
// the end of the drawing call (ResetScratchPools); the records themselves
// live on the caller's stack or, when a call builds several, on the heap.
#pragma once

#include <cstdint>

// count points as x0, y0, x1, y1, ... in pixels. Polygon rings are closed by
// their producer (the last point repeats the first).
struct PointList {
    int32_t count = 0;
    int32_t* points = nullptr;

    // A fresh array of count points from PointPool holding the first
    // min(old count, count) points of the old one. False, with the list
    // unchanged, when the pool cannot supply it.
    bool Resize(int32_t count);
};

// The polylines or polygon rings of one drawing call.
struct PointListSet {
    int32_t count = 0;
    PointList** lists = nullptr;

    // count zeroed list pointers from ListPool. False when the set already
    // has an array, or (with the set left empty) when the pool cannot supply
    // it.
    bool Init(int32_t count);
    // Deletes every list the set points to (their arrays stay in the pool)
    // and clears the entries. Entries for lists on the stack must be cleared
    // by their owner first.
    void FreeLists();
};

// Whether a geometry of that many points fits one PointPool block (at most
// 8192 points); callers skip geometries that do not.
bool PointPoolFits(int32_t points);

// A collector of layer-query hits that keeps only those whose bounds meet
// the area the view actually shows: a quadrilateral in map units (turned
// when the map is rotated, a trapezoid under the tilted camera) approximated
// by one rectangle when it is axis-aligned, else by 16 cells. The map
// renderer sets the footprint at the start of every frame. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/PointBuffer.h"
#include "mapdata/PriorityObjectCollector.h"
#include "mapdata/Rect.h"

class FootprintCollector : public PriorityObjectCollector {
public:
    // No kinds kept and no footprint until SetFootprint.
    FootprintCollector() : PriorityObjectCollector(0, 0) {}

    // The kinds to keep and the quadrilateral p0..p3 (map units); the
    // collected hits are dropped. An axis-aligned rectangle given in the
    // view's order (p0 and p1 on one x, p2 and p3 on the other, p0 and p3 on
    // one y) gives a single rectangle; any other quad the bounding boxes of
    // a 4 x 4 grid of cells between its sides. Fewer than four points: no
    // footprint, nothing accepted.
    void SetFootprint(const std::vector<PointD>& quad, int32_t kindMask);
    // Whether the bounds (a zero rectangle for none) meet a footprint
    // rectangle, edges included.
    bool Accept(const Rect* bounds, int64_t id) override;
    // The kinds kept from now on; the footprint stays (the renderer sets it
    // once per frame and the kinds per layer).
    using PriorityObjectCollector::SetKindMask;

    const std::vector<Rect>& Rectangles() const { return rects_; }

private:
    std::vector<Rect> rects_;
};

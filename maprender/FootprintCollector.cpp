/*
 * Reduces the visible quadrilateral to a few integer rectangles and tests the bounds of query hits
 * against them. SetFootprint must run before Accept can let anything through, since an empty
 * rectangle list matches nothing.
 */
#include "maprender/FootprintCollector.h"

#include <algorithm>

namespace {

PointD Between(const PointD& a, const PointD& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

void FootprintCollector::SetFootprint(const std::vector<PointD>& quad, int32_t kindMask) {
    SetKindMask(kindMask);
    Clear();
    rects_.clear();
    if (quad.size() < 4) return;
    const PointD &p0 = quad[0], &p1 = quad[1], &p2 = quad[2], &p3 = quad[3];
    // The comparison is exact, so a rectangle turned even slightly takes the grid path below.
    if (p0.x == p1.x && p2.x == p3.x && p0.y == p3.y && p1.y == p2.y) {
        Rect r{static_cast<int32_t>(p0.x), static_cast<int32_t>(p0.y), static_cast<int32_t>(p2.x),
               static_cast<int32_t>(p2.y)};
        // p0 and p2 are opposite corners in either order, and the overlap test in Accept needs x0
        // <= x1 and y0 <= y1.
        r.Normalize();
        rects_.push_back(r);
        return;
    }
    // Grid points between the sides: u runs from side p0-p3 to side p1-p2,
    // v from side p0-p1 to side p3-p2.
    auto grid = [&](int u, int v) {
        // For p0 (0,0), p1 (0,40), p2 (80,30), p3 (80,10), grid(1, 2) gives x = 40 and y = 5 + 30
        // * 0.25 = 12.5, cut to 12 in the box.
        const double tu = u / 4.0, tv = v / 4.0;
        const PointD a = Between(p0, p1, tu), b = Between(p3, p2, tu);
        const PointD c = Between(p0, p3, tv), e = Between(p1, p2, tv);
        return PointD{a.x + (b.x - a.x) * tv, c.y + (e.y - c.y) * tu};
    };
    for (int u = 0; u < 4; ++u) {
        for (int v = 0; v < 4; ++v) {
            const PointD corners[4] = {grid(u, v), grid(u + 1, v), grid(u, v + 1),
                                       grid(u + 1, v + 1)};
            Rect r{static_cast<int32_t>(corners[0].x), static_cast<int32_t>(corners[0].y),
                   static_cast<int32_t>(corners[0].x), static_cast<int32_t>(corners[0].y)};
            for (const PointD& p : corners) {
                const auto x = static_cast<int32_t>(p.x), y = static_cast<int32_t>(p.y);
                r.x0 = std::min(r.x0, x);
                r.y0 = std::min(r.y0, y);
                r.x1 = std::max(r.x1, x);
                r.y1 = std::max(r.y1, y);
            }
            rects_.push_back(r);
        }
    }
}

bool FootprintCollector::Accept(const Rect* bounds, int64_t /*id*/) {
    // A hit without bounds is therefore kept only when the footprint touches the origin.
    const Rect b = bounds != nullptr ? *bounds : Rect{0, 0, 0, 0};
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& r) {
        return !(r.y1 < b.y0 || b.y1 < r.y0 || r.x1 < b.x0 || b.x1 < r.x0);
    });
}

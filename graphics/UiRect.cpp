/*
 * Computes overlaps, bounding boxes and containment for rectangles whose far edges are exclusive.
 * Empty operands are settled first, so the edge comparisons see positive sizes only. Near edges
 * stay in 32 bits, far edges are compared in 64.
 */
#include "graphics/UiRect.h"

#include <algorithm>
#include <limits>

namespace {

// Far edges are formed in 64 bits so that rectangles near the ends of the
// 32-bit range do not overflow; results are brought back into range.
int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int64_t Right(const UiRect& r) { return int64_t{r.x} + r.width; }
int64_t Bottom(const UiRect& r) { return int64_t{r.y} + r.height; }

}  // namespace

UiRect UiRect::Intersect(const UiRect& a, const UiRect& b) {
    if (a.IsEmpty() || b.IsEmpty()) return UiRect{};
    UiRect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    // A gap between the two gives a negative width: x 0, width 10 against x 20, width 5 yields
    // min(10, 25) - 20 = -10, which IsEmpty reports as empty.
    r.width = Narrow(std::min(Right(a), Right(b)) - r.x);
    r.height = Narrow(std::min(Bottom(a), Bottom(b)) - r.y);
    return r;
}

UiRect UiRect::Union(const UiRect& a, const UiRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    UiRect r;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    // The span can exceed INT32_MAX when the two lie near opposite ends of the range; the clamped
    // width then stops short of the far edge.
    r.width = Narrow(std::max(Right(a), Right(b)) - r.x);
    r.height = Narrow(std::max(Bottom(a), Bottom(b)) - r.y);
    return r;
}

bool UiRect::Contains(const UiRect& r, const UiPoint& p) {
    if (r.IsEmpty()) return false;
    return p.x >= r.x && p.x < Right(r) && p.y >= r.y && p.y < Bottom(r);
}

bool UiRect::Encloses(const UiRect& outer, const UiRect& inner) {
    if (inner.IsEmpty()) return true;
    if (outer.IsEmpty()) return false;
    return inner.x >= outer.x && inner.y >= outer.y && Right(inner) <= Right(outer) &&
           Bottom(inner) <= Bottom(outer);
}

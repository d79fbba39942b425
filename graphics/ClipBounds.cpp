#include "graphics/ClipBounds.h"

#include <cstring>
#include <utility>

#include "graphics/PointList.h"
#include "graphics/ScratchArena.h"

namespace {

// Moves the outside end (x0, y0) of a segment onto the first boundary its
// outcode crosses, in the order left, right, top, bottom. Products and
// quotients are 64-bit; the quotient truncates towards zero and the new
// coordinate lies between the two ends, so it fits 32 bits again.
void MoveOntoBoundary(const ClipBounds& b, int code, int32_t& x0, int32_t& y0, int32_t x1,
                      int32_t y1) {
    if (code & (kOutLeft | kOutRight)) {
        const int32_t bound = (code & kOutLeft) ? b.xMin : b.xMax;
        y0 = static_cast<int32_t>(y0 +
                                  (int64_t{bound} - x0) * (int64_t{y1} - y0) / (int64_t{x1} - x0));
        x0 = bound;
    } else {
        const int32_t bound = (code & kOutTop) ? b.yMin : b.yMax;
        x0 = static_cast<int32_t>(x0 +
                                  (int64_t{bound} - y0) * (int64_t{x1} - x0) / (int64_t{y1} - y0));
        y0 = bound;
    }
}

// Shared loop of both segment clippers; answers whether part remains and
// sets reversed when the kept part runs backwards.
bool ClipLoop(const ClipBounds& b, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1,
              bool& reversed) {
    reversed = false;
    for (;;) {
        int c0 = Outcode(b, x0, y0);
        const int c1 = Outcode(b, x1, y1);
        if ((c0 | c1) == 0) return true;
        if (c0 & c1) return false;
        if (c0 == 0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            c0 = c1;
            reversed = !reversed;
        }
        MoveOntoBoundary(b, c0, x0, y0, x1, y1);
    }
}

// A growable point buffer carved from PointPool.
struct RingBuffer {
    int32_t* points = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    bool Reserve(int32_t wanted) {
        if (wanted <= capacity) return true;
        auto* fresh = static_cast<int32_t*>(PointPool.Allocate(wanted * 2, 0));
        if (fresh == nullptr) return false;
        if (count > 0) std::memcpy(fresh, points, static_cast<size_t>(count) * 8);
        points = fresh;
        capacity = wanted;
        return true;
    }
    // Room for `more` further points, growing by whole steps of 40.
    bool Room(int32_t more) {
        int64_t wanted = capacity;
        while (count + more > wanted) wanted += 40;
        if (wanted > (int64_t{1} << 28)) return false;
        return Reserve(static_cast<int32_t>(wanted));
    }
    void Push(int32_t x, int32_t y) {
        points[2 * count] = x;
        points[2 * count + 1] = y;
        ++count;
    }
};

// Where the edge (sx, sy)-(ex, ey) meets the boundary, measured from its
// outside end (ox, oy) with a ratio of 9 fractional bits.
void Intersect(int bit, const ClipBounds& b, int32_t ox, int32_t oy, int32_t sx, int32_t sy,
               int32_t ex, int32_t ey, RingBuffer& out) {
    if (bit & (kOutLeft | kOutRight)) {
        const int32_t bound = bit == kOutLeft ? b.xMin : b.xMax;
        const int64_t t = ((int64_t{bound} - ox) * 512) / (int64_t{ex} - sx);
        out.Push(bound, static_cast<int32_t>(oy + (t * (int64_t{ey} - sy)) / 512));
    } else {
        const int32_t bound = bit == kOutTop ? b.yMin : b.yMax;
        const int64_t t = ((int64_t{bound} - oy) * 512) / (int64_t{ey} - sy);
        out.Push(static_cast<int32_t>(ox + (t * (int64_t{ex} - sx)) / 512), bound);
    }
}

}  // namespace

bool ClipSegmentOutside(const ClipBounds& bounds, int32_t& x0, int32_t& y0, int32_t& x1,
                        int32_t& y1) {
    bool reversed = false;
    return ClipLoop(bounds, x0, y0, x1, y1, reversed);
}

int ClipSegmentToBoundsOutside(const ClipBounds& bounds, int32_t& x0, int32_t& y0, int32_t& x1,
                               int32_t& y1) {
    bool reversed = false;
    if (!ClipLoop(bounds, x0, y0, x1, y1, reversed)) return 0;
    if (reversed) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    return 1;
}

int32_t ClipRingToBounds(const ClipBounds& bounds, const PointList& ring, PointList& out) {
    out.count = 0;
    out.points = nullptr;
    const int32_t n = ring.count;
    if (n <= 0 || ring.points == nullptr || n > (1 << 27)) return 0;
    const int32_t capacity = n < 40 ? 2 * n : n + 40;
    // Most rings of a frame lie wholly inside: every pass would give the
    // ring back closed on its first point, so that is answered at once.
    bool inside = n >= 2;
    for (int32_t k = 0; k < n && inside; ++k) {
        inside = Outcode(bounds, ring.points[2 * k], ring.points[2 * k + 1]) == 0;
    }
    if (inside) {
        RingBuffer whole;
        if (!whole.Reserve(capacity)) return 0;
        std::memcpy(whole.points, ring.points, static_cast<size_t>(n - 1) * 8);
        whole.points[2 * (n - 1)] = ring.points[0];
        whole.points[2 * (n - 1) + 1] = ring.points[1];
        out.points = whole.points;
        out.count = n;
        return n;
    }
    RingBuffer in, next;
    if (!in.Reserve(capacity) || !next.Reserve(capacity)) return 0;
    std::memcpy(in.points, ring.points, static_cast<size_t>(n) * 8);
    in.count = n;
    for (int bit : {kOutLeft, kOutRight, kOutTop, kOutBottom}) {
        next.count = 0;
        for (int32_t k = 0; k + 1 < in.count; ++k) {
            // Room for the two points an edge may emit.
            if (!next.Room(2)) return 0;
            const int32_t sx = in.points[2 * k], sy = in.points[2 * k + 1];
            const int32_t ex = in.points[2 * k + 2], ey = in.points[2 * k + 3];
            const bool startOut = Outcode(bounds, sx, sy) & bit;
            const bool endOut = Outcode(bounds, ex, ey) & bit;
            if (!startOut) {
                next.Push(sx, sy);
                if (endOut) Intersect(bit, bounds, ex, ey, sx, sy, ex, ey, next);
            } else if (!endOut) {
                Intersect(bit, bounds, sx, sy, sx, sy, ex, ey, next);
            }
        }
        if (next.count > 0) {
            if (!next.Room(1)) return 0;
            next.Push(next.points[0], next.points[1]);
        }
        std::swap(in, next);
    }
    out.points = in.count > 0 ? in.points : nullptr;
    out.count = in.count;
    return out.count;
}

int32_t ClipRingsToBounds(const ClipBounds& bounds, const PointListSet& set, PointList* out) {
    int32_t kept = 0;
    for (int32_t i = 0; i < set.count; ++i) {
        if (set.lists == nullptr || set.lists[i] == nullptr) continue;
        PointList clipped;
        if (ClipRingToBounds(bounds, *set.lists[i], clipped) >= 4) out[kept++] = clipped;
    }
    return kept;
}

bool IsOnClipBorder(const ClipBounds& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x0 == x1) return x0 == b.xMin || x0 == b.xMax;
    return y0 == y1 && (y0 == b.yMin || y0 == b.yMax);
}

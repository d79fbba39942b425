/*
 * Measures lines, points and polygons by walking consecutive point pairs. Lengths come from the
 * coordinate system pair by pair, while nearest-point questions go through ProjectOnSegment, which
 * NearestPair runs over a whole line to pick the closest piece. The functions for positions along
 * a line add up the same truncated segment lengths, so their results agree with each other rather
 * than with an exact total. Polygon containment and the bearing helpers work on raw coordinates
 * alone. Nothing is kept between calls.
 */
#include "mapdata/GeometryMeasurements.h"

#include <cmath>
#include <cstdlib>

namespace {

bool IsLine(const Geometry& g) {
    int32_t k = g.Kind();
    return k == kGeometrySegment || k == kGeometryPolyline || k == kGeometryPolygon;
}

// Caps a segment at two points, so the loops below see just its first pair even when the geometry
// stores more. The result can still be 0 or 1, which callers must rule out before reading a pair.
int32_t LinePointCount(const Geometry& g) {
    int32_t n = g.PointCount();
    return g.Kind() == kGeometrySegment && n > 2 ? 2 : n;
}

int32_t SegmentLength(const CoordinateSystem& cs, const Geometry& g, int32_t i) {
    return cs.DistanceUnits(g.X(i), g.Y(i), g.X(i + 1), g.Y(i + 1));
}

int32_t SumOfSegments(const CoordinateSystem& cs, const Geometry& g) {
    int32_t sum = 0;
    for (int32_t i = 0; i + 1 < g.PointCount(); ++i) sum += SegmentLength(cs, g, i);
    return sum;
}

int32_t TruncateFloat(float value) { return TruncateToInt32(double(value)); }

// The segment nearest to (x, y) over consecutive point pairs, keeping the first
// of equal distances. The line must have at least two points.
int32_t NearestPair(const CoordinateSystem& cs, const Geometry& g, int32_t x, int32_t y,
                    int32_t& qx, int32_t& qy, int32_t& index) {
    const int32_t n = LinePointCount(g);
    // -1 means no candidate yet, so the first pair is taken and the outputs are set. Distances are
    // whole metres: pieces 3.2 m and 3.9 m away both count as 3, and the earlier one wins.
    int32_t best = -1;
    for (int32_t i = 0; i + 1 < n; ++i) {
        int32_t sx, sy;
        int32_t d = ProjectOnSegment(cs, g.X(i), g.Y(i), g.X(i + 1), g.Y(i + 1), x, y, sx, sy);
        if (best < 0 || d < best) {
            best = d;
            qx = sx;
            qy = sy;
            index = i;
        }
    }
    return best;
}

// start + (end - start) * r / len with 64-bit products; the start for a
// zero-length piece.
int32_t Interpolate(int32_t start, int32_t end, int64_t r, int64_t len) {
    if (len == 0) return start;
    // Multiplying before dividing keeps the fraction, and the offset is cut towards the start:
    // from 10 to 0 with r = 1 and len = 3 it is -10 / 3 = -3, giving 7.
    return int32_t(start + (int64_t{end} - start) * r / len);
}

}  // namespace

int32_t GeometryLength(const CoordinateSystem& cs, const Geometry& g) {
    switch (g.Kind()) {
        case kGeometrySegment:
            if (g.PointCount() < 2) return 0;
            return SegmentLength(cs, g, 0);
        case kGeometryPolyline:
        case kGeometryPolygon:
            return SumOfSegments(cs, g);
        case kGeometryMultiPolyline:
        case kGeometryMultiPolygon: {
            int32_t sum = 0;
            for (int32_t i = 0; i < g.PartCount(); ++i) {
                const Geometry* part = g.PartAt(i);
                if (part != nullptr) sum += SumOfSegments(cs, *part);
            }
            return sum;
        }
        default:
            return 0;
    }
}

// Intersects the segment's line y = h*x + l with the perpendicular through the point, y = m*x + o,
// then clamps to the ends. For (0,0)-(10,10) and the point (10,0): h = 1, l = 0, m = -1, o = 10,
// so qx = (0 - 10) / (-1 - 1) = 5 and qy = -5 + 10 = 5, with t = 0.5.
int32_t ProjectOnSegment(const CoordinateSystem& cs, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t px, int32_t py, int32_t& qx, int32_t& qy) {
    // Slopes of a vertical or horizontal segment and of its perpendicular stand
    // in as +-1e10 so that one set of formulas covers every direction.
    constexpr float kSteep = 1e10f;
    // Widened before subtracting, because the difference of two int32 coordinates can overflow
    // int32.
    const int64_t ix = int64_t{x1} - x0;
    const int64_t iy = int64_t{y1} - y0;
    // Both ends coincide, so there is no direction to project on, and t below would divide by
    // zero.
    if (ix == 0 && iy == 0) {
        qx = x0;
        qy = y0;
    } else {
        const float dx = float(ix);
        const float dy = float(iy);
        const float h = ix == 0 ? kSteep : dy / dx;
        const float l = float(y0) - float(x0) * h;
        float m;
        if (h != 0.0f) {
            m = -1.0f / h;
        } else {
            m = ix < 0 ? -kSteep : kSteep;
        }
        const float o = float(py) - float(px) * m;
        qx = TruncateFloat((l - o) / (m - h));
        float t;
        // Works along the longer axis, so the divisor of t is never zero. qy comes from whichever
        // line has a slope of at most 1 in size, which keeps the truncation of qx from being
        // magnified by a steep slope.
        if (std::llabs(ix) > std::llabs(iy)) {
            qy = TruncateFloat(float(qx) * h + l);
            t = float(int64_t{qx} - x0) / dx;
        } else {
            qy = TruncateFloat(float(qx) * m + o);
            t = float(int64_t{qy} - y0) / dy;
        }
        // t is the position along the segment, 0 at the first end and 1 at the second. Outside
        // that range the foot of the perpendicular misses the segment and the nearer end replaces
        // it.
        if (t < 0.0f) {
            qx = x0;
            qy = y0;
        } else if (t > 1.0f) {
            qx = x1;
            qy = y1;
        }
    }
    return cs.DistanceUnits(qx, qy, px, py);
}

int32_t DistanceToGeometry(const CoordinateSystem& cs, const Geometry& g, int32_t x, int32_t y,
                           int32_t& qx, int32_t& qy) {
    const int32_t n = g.PointCount();
    switch (g.Kind()) {
        case kGeometryPoint:
            if (n < 1) return -1;
            qx = g.X(0);
            qy = g.Y(0);
            return cs.DistanceUnits(qx, qy, x, y);
        case kGeometrySegment:
            if (n < 2) return -1;
            return ProjectOnSegment(cs, g.X(0), g.Y(0), g.X(1), g.Y(1), x, y, qx, qy);
        case kGeometryPolyline:
        case kGeometryPolygon: {
            if (n < 1) return -1;
            if (n == 1) return cs.DistanceUnits(g.X(0), g.Y(0), x, y);
            int32_t index;
            return NearestPair(cs, g, x, y, qx, qy, index);
        }
        default:
            return -1;
    }
}

int32_t NearestSegmentOfPolyline(const CoordinateSystem& cs, const Geometry& g, int32_t x,
                                 int32_t y, int32_t& qx, int32_t& qy, int32_t& index) {
    // NearestPair needs at least one pair. When -1 is returned here, the outputs keep whatever the
    // caller had in them.
    if (!IsLine(g) || g.PointCount() < 2) return -1;
    return NearestPair(cs, g, x, y, qx, qy, index);
}

std::unique_ptr<SegmentGeometry> NearestSegment(const CoordinateSystem& cs, const Geometry& g,
                                                int32_t x, int32_t y) {
    if (!IsLine(g) || g.PointCount() < 2) return nullptr;
    // A segment has a single pair, so index 0 stands without a search.
    int32_t i = 0;
    if (g.Kind() != kGeometrySegment) {
        int32_t qx, qy;
        NearestPair(cs, g, x, y, qx, qy, i);
    }
    return std::make_unique<SegmentGeometry>(g.X(i), g.Y(i), g.X(i + 1), g.Y(i + 1));
}

int32_t DistanceAlongGeometry(const CoordinateSystem& cs, const Geometry& g, int32_t x, int32_t y) {
    const int32_t n = g.PointCount();
    switch (g.Kind()) {
        case kGeometryPoint:
            return 0;
        case kGeometrySegment:
            if (n < 1) return -1;
            return cs.DistanceUnits(g.X(0), g.Y(0), x, y);
        case kGeometryPolyline:
        case kGeometryPolygon: {
            if (n < 1) return -1;
            // Stays 0 for a line of one point, which then answers the plain distance to that
            // point.
            int32_t s = 0;
            if (n >= 2) {
                int32_t qx, qy;
                NearestPair(cs, g, x, y, qx, qy, s);
            }
            int32_t sum = 0;
            for (int32_t i = 0; i < s; ++i) sum += SegmentLength(cs, g, i);
            // The last stretch runs straight to (x, y), not to its projection, so a point beside
            // the line adds its sideways offset. With the nearest segment at index 1, a first
            // segment of 100 and a point 30 from point 1, the result is 130.
            return sum + cs.DistanceUnits(g.X(s), g.Y(s), x, y);
        }
        default:
            return -1;
    }
}

int32_t PointAtDistance(const CoordinateSystem& cs, const Geometry& g, int32_t d, bool fromStart,
                        int32_t& x, int32_t& y) {
    // Cleared first, so each return that finds no position leaves (0, 0).
    x = 0;
    y = 0;
    if (!IsLine(g)) return -1;
    const int32_t n = LinePointCount(g);
    if (fromStart) {
        if (d == 0 && n >= 1) {
            x = g.X(0);
            y = g.Y(0);
            return -1;
        }
        if (n < 2) return 0;
        int32_t sum = 0;
        for (int32_t i = 0; i + 1 < n; ++i) {
            const int32_t len = SegmentLength(cs, g, i);
            const int32_t before = sum;
            sum += len;
            // An exact hit returns the stored vertex and the segment ending there. With segments
            // of 100 and 50, d = 100 gives point 1 and index 0, while d = 120 goes 20/50 into
            // segment 1.
            if (sum == d) {
                x = g.X(i + 1);
                y = g.Y(i + 1);
                return i;
            }
            if (sum > d) {
                x = Interpolate(g.X(i), g.X(i + 1), int64_t{d} - before, len);
                y = Interpolate(g.Y(i), g.Y(i + 1), int64_t{d} - before, len);
                return i;
            }
        }
        return n - 1;
    }
    if (n < 1) return 0;
    if (d == 0) {
        x = g.X(n - 1);
        y = g.Y(n - 1);
        return n;
    }
    int32_t sum = 0;
    // Walks backwards, interpolating from point i towards point i - 1. With segments of 100 and
    // 50, d = 60 uses up the last 50, then goes 10/100 from point 1 towards point 0 and returns 1.
    for (int32_t i = n - 1; i >= 1; --i) {
        const int32_t len = SegmentLength(cs, g, i - 1);
        const int32_t before = sum;
        sum += len;
        if (sum == d) {
            x = g.X(i - 1);
            y = g.Y(i - 1);
            return i;
        }
        if (sum > d) {
            x = Interpolate(g.X(i), g.X(i - 1), int64_t{d} - before, len);
            y = Interpolate(g.Y(i), g.Y(i - 1), int64_t{d} - before, len);
            return i;
        }
    }
    return 0;
}

std::unique_ptr<PointGeometry> PointGeometryAtDistance(const CoordinateSystem& cs,
                                                       const Geometry& g, int32_t d) {
    if (!IsLine(g)) return std::make_unique<PointGeometry>();
    const int32_t n = LinePointCount(g);
    uint32_t sum = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int32_t len = SegmentLength(cs, g, i);
        // Compared unsigned, so a negative d turns into at least 2^31 and lies beyond any line
        // shorter than that. Equality ends in the current segment, where rest is 0 and the result
        // is its end point.
        if (sum + uint32_t(len) >= uint32_t(d)) {
            const int64_t t = int64_t{d} - int32_t(sum);
            // Avoids the division by zero below. It is reached just for d = 0 on a zero-length
            // first segment, since later ones start with a sum still below d.
            if (len == 0) return std::make_unique<PointGeometry>(g.X(i), g.Y(i));
            const int64_t rest = len - t;
            // Averages the two ends weighted by t and rest. The quotient is cut towards zero, not
            // towards the start as in Interpolate, so results can differ by a unit: from 10 to 0
            // with t = 1 and len = 3 this gives 20 / 3 = 6, not 7.
            int32_t x = int32_t((int64_t{g.X(i + 1)} * t + int64_t{g.X(i)} * rest) / len);
            int32_t y = int32_t((int64_t{g.Y(i + 1)} * t + int64_t{g.Y(i)} * rest) / len);
            return std::make_unique<PointGeometry>(x, y);
        }
        sum += uint32_t(len);
    }
    return std::make_unique<PointGeometry>();
}

int PointInPolygon(const CoordinateSystem&, const Geometry& g, int32_t x, int32_t y) {
    const Geometry* ring = &g;
    if (g.Kind() == kGeometryMultiPolygon) {
        ring = g.PartCount() >= 1 ? g.PartAt(0) : nullptr;
    } else if (g.Kind() != kGeometryPolygon) {
        return 0;
    }
    if (ring == nullptr) return 0;
    const int32_t n = ring->PointCount();
    bool inside = false;
    // Edges run from point i - 1 to point i; the last one closes the ring back
    // to point 0 (a zero-length, never-counting edge when the data repeats its
    // first point).
    for (int32_t i = 1; i <= n && n >= 2; ++i) {
        const int64_t xa = ring->X(i - 1), ya = ring->Y(i - 1);
        const int64_t xb = ring->X(i % n), yb = ring->Y(i % n);
        // Each edge includes its lower end but not its upper one, so a vertex where the outline
        // passes through height y is counted once. Horizontal edges never match, which also keeps
        // yb - ya from being zero.
        if ((ya <= y && y < yb) || (yb <= y && y < ya)) {
            const int64_t crossing = xa + (y - ya) * (xb - xa) / (yb - ya);
            // Counts edges strictly to the right of the point. In a square from 0 to 10 at y = 5,
            // x = 0 crosses just the right edge and is inside, while x = 10 crosses none and is
            // outside.
            if (x < crossing) inside = !inside;
        }
    }
    return inside ? 1 : 0;
}

int32_t GeoBearing(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t unitsPerDegree) {
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    constexpr double kDegreesPerRadian = 57.29577951308232;
    const double inverse = 1.0 / unitsPerDegree;
    const double dx = (double(x1) - double(x0)) * inverse;
    const double dy = (double(y1) - double(y0)) * inverse;
    const double meanLatitude = (double(y0) + double(y1)) / (2.0 * unitsPerDegree);
    // A degree of longitude shrinks with latitude. For equal differences of one degree around
    // latitude 60 the factor is 0.5, and the angle becomes about 63 instead of 45.
    const double shrink = std::cos(meanLatitude * kRadiansPerDegree);
    // The cast cuts towards zero before the wrap, so -45.7 becomes -45 and then 315.
    int32_t angle = int32_t(std::atan2(dy, dx * shrink) * kDegreesPerRadian);
    if (angle < 0) angle += 360;
    return angle;
}

int32_t AngleDifference(int32_t a, int32_t b) {
    // Adding 360 keeps the remainder from going negative for headings within 0..359. For a = 10
    // and b = 350, c is 340 and the result 20; swapped, c is 20 and the result -20.
    const int32_t c = (b - a + 360) % 360;
    return c < 180 ? -c : 360 - c;
}

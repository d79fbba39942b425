/*
 * Provides stateless helpers for bearings, distances, lines and nearest points in a plane. The
 * larger ones build on the smaller: NearestPointOnSegment starts from ProjectOntoLine, which uses
 * SegmentPair, and IntersectLineWithPoints turns its two points into a line for IntersectLines.
 */
#include "mapdata/PlaneGeometry.h"

#include <bit>
#include <cmath>

SegmentPair::SegmentPair(const Point4D& s, const Point4D& e) : start(s), end(e) {}

Point4D SegmentPair::Direction() const {
    return {end.x - start.x, end.y - start.y, end.z - start.z, 0.0};
}

Point4D SegmentPair::PointAt(double t) const {
    Point4D d = Direction();
    return {start.x + t * d.x, start.y + t * d.y, start.z + t * d.z, 0.0};
}

double PlaneBearing(const PointD& from, const PointD& to) {
    double dy = to.y - from.y;
    double dx = to.x - from.x;
    // Handled apart because the quotient below divides by dy; coinciding points get bearing 0.
    if (dy == 0.0) {
        if (dx == 0.0) return 0.0;
        return dx > 0.0 ? kPlaneHalfPi : -kPlaneHalfPi;
    }
    double r = std::atan(dx / dy);
    // The arctangent covers only the half plane with dy > 0, so directions with negative dy are
    // moved by half a turn. From (0, 0) to (-1, -1) it gives pi/4, which becomes -3pi/4. Straight
    // down, dx = 0, takes the plus branch and gives pi.
    if (dy < 0.0) r = dx < 0.0 ? r - kPlanePi : r + kPlanePi;
    return r;
}

double PlaneDistance(double x1, double y1, double x2, double y2) {
    return std::sqrt(PlaneDistanceSquared(x1, y1, x2, y2));
}

double PlaneDistanceSquared(double x1, double y1, double x2, double y2) {
    double dx = x1 - x2;
    double dy = y1 - y2;
    return dx * dx + dy * dy;
}

Line LineThroughPoints(const PointD& p1, const PointD& p2) {
    // For (0, 0) and (4, 2) this gives -2x + 4y = 0. The coefficients are not normalised, and
    // equal points give all zeros.
    return {p1.y - p2.y, p2.x - p1.x, p1.x * p2.y - p1.y * p2.x};
}

int IntersectLines(double a1, double b1, double c1, double a2, double b2, double c2, PointD& out) {
    // The threshold is the float 1e-6 widened, so that results match the
    // single-precision test the drawing code was tuned against.
    constexpr double kParallel = double(1e-6f);
    // The determinant grows with the size of the coefficients, so the parallel test depends on
    // their scale as well as on the angle.
    double det = a1 * b2 - b1 * a2;
    if (std::fabs(det) < kParallel) return 0;
    double inverse = 1.0 / det;
    out.x = (b1 * c2 - c1 * b2) * inverse;
    out.y = (c1 * a2 - a1 * c2) * inverse;
    return 1;
}

int IntersectLineWithPoints(double a, double b, double c, const PointD& p1, const PointD& p2,
                            PointD& out) {
    if (p1.x == p2.x && p1.y == p2.y) return 0;
    Line other = LineThroughPoints(p1, p2);
    return IntersectLines(a, b, c, other.a, other.b, other.c, out);
}

double LineValueAt(double a, double b, double c, const PointD& p) { return a * p.x + b * p.y + c; }

int TurnAngle(int from, int to) {
    // Corrects by one full turn at most, so both headings must come from the same 0..360 range.
    // From 350 to 10 gives 20, from 10 to 350 gives -20.
    if (from - to > 180) return to + 360 - from;
    if (to - from > 180) return to - (from + 360);
    return to - from;
}

float FastInverseSqrt(float x) {
    float half = 0.5f * x;
    // For positive x, shifting the bits halves the exponent and subtracting negates it, which
    // gives the first estimate that the next step refines.
    int32_t i = 0x5F3759D5 - (std::bit_cast<int32_t>(x) >> 1);
    float y = std::bit_cast<float>(i);
    return y * (1.5f - half * y * y);
}

PointD ProjectOntoLine(const PointD& a, const PointD& b, const PointD& p) {
    double lengthSquared = PlaneDistanceSquared(a.x, a.y, b.x, b.y);
    if (lengthSquared == 0.0) return a;
    // The parameter is 0 at a and 1 at b and is not clamped: for a = (0, 0), b = (10, 0) and p =
    // (3, 4) it is 0.3 and the foot is (3, 0).
    double t = ((b.x - a.x) * (p.x - a.x) + (b.y - a.y) * (p.y - a.y)) / lengthSquared;
    Point4D q = SegmentPair({a.x, a.y, 0.0, 0.0}, {b.x, b.y, 0.0, 0.0}).PointAt(t);
    return {q.x, q.y};
}

PointD NearestPointOnSegment(const PointD& a, const PointD& b, const PointD& p) {
    PointD q = ProjectOntoLine(a, b, p);
    // The foot lies on the line, so being inside the bounding box of a and b means being on the
    // segment. Both orders are tested because either end may have the smaller coordinate.
    bool withinX = (a.x <= q.x && q.x <= b.x) || (b.x <= q.x && q.x <= a.x);
    bool withinY = (a.y <= q.y && q.y <= b.y) || (b.y <= q.y && q.y <= a.y);
    if (withinX && withinY) return q;
    double toA = PlaneDistanceSquared(p.x, p.y, a.x, a.y);
    double toB = PlaneDistanceSquared(p.x, p.y, b.x, b.y);
    return toB > toA ? a : b;
}

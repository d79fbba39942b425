#pragma once

#include <bit>
#include <cstdint>

#include "mapdata/PointBuffer.h"

// Plane geometry on doubles in whatever plane the caller works in (map units,
// pixels, degrees).

// The pi these routines were tuned with: 3.14159265358979, a few units in the
// last place below the nearest double to pi. Bearings are compared exactly by
// callers, so the constant stays as it is.
inline constexpr double kPlanePi = std::bit_cast<double>(uint64_t{0x400921FB54442D11});
inline constexpr double kPlaneHalfPi = std::bit_cast<double>(uint64_t{0x3FF921FB54442D11});

// Two end points of four doubles each.
struct SegmentPair {
    Point4D start;
    Point4D end;

    SegmentPair(const Point4D& s, const Point4D& e);
    // end - start in x, y and z; w = 0.
    Point4D Direction() const;
    // start + t * direction in x, y and z; w = 0.
    Point4D PointAt(double t) const;
};

// A line a*x + b*y + c = 0.
struct Line {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

// Direction from `from` to `to` in radians, from the +y axis toward +x, in
// (-pi, pi].
double PlaneBearing(const PointD& from, const PointD& to);
double PlaneDistance(double x1, double y1, double x2, double y2);
double PlaneDistanceSquared(double x1, double y1, double x2, double y2);

Line LineThroughPoints(const PointD& p1, const PointD& p2);
// 1 and the crossing point in out; 0 (out untouched) for parallel or nearly
// parallel lines.
int IntersectLines(double a1, double b1, double c1, double a2, double b2, double c2, PointD& out);
// The line (a, b, c) against the line through p1 and p2; 0 when p1 == p2.
int IntersectLineWithPoints(double a, double b, double c, const PointD& p1, const PointD& p2,
                            PointD& out);
// Signed, unnormalised; its sign tells the side of the line.
double LineValueAt(double a, double b, double c, const PointD& p);

// Change of heading from `from` to `to` (whole degrees), into -180..180.
int TurnAngle(int from, int to);

// About 1/sqrt(x) with one Newton step, without a square root or a division.
float FastInverseSqrt(float x);

// Foot of the perpendicular from p onto the infinite line through a and b; a
// when a and b coincide.
PointD ProjectOntoLine(const PointD& a, const PointD& b, const PointD& p);
// The point of segment a-b nearest to p (on a tie between the ends, b).
PointD NearestPointOnSegment(const PointD& a, const PointD& b, const PointD& p);

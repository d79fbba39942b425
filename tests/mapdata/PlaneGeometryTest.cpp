/*
 * Checks the plane helpers one by one, mostly through tables: bearings, distances, line equations,
 * turn angles, the fast inverse square root and projections onto lines and segments. Many
 * comparisons are exact, down to the bits of a constant, so rewriting a formula in a
 * mathematically equal form can fail here. Functions that report failure must also leave their
 * output point alone, which marker values of -7 make visible.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "mapdata/PlaneGeometry.h"

namespace {

TEST(PlaneGeometryTest, PiConstantsAreTheTunedValuesNotTheNearestDoubles) {
    EXPECT_EQ(std::bit_cast<uint64_t>(kPlanePi), 0x400921FB54442D11u);
    EXPECT_EQ(kPlanePi, 3.14159265358979);
    EXPECT_NE(kPlanePi, M_PI);
    // Halving changes only the exponent, so the low digits match those of kPlanePi.
    EXPECT_EQ(std::bit_cast<uint64_t>(kPlaneHalfPi), 0x3FF921FB54442D11u);
    EXPECT_EQ(kPlaneHalfPi, 1.570796326794895);
}

// Bearings start at the positive y axis and grow towards positive x. The base is atan(dx / dy);
// for dy < 0 pi is added, or taken away when dx is negative. So (1, -1) gives -45 + 180 = 135
// degrees and (-1, -1) gives 45 - 180 = -135.
TEST(PlaneGeometryTest, BearingTable) {
    struct Case {
        PointD to;
        double bearing;
    } cases[] = {
        {{0, 0}, 0.0},
        {{0, 1}, 0.0},
        {{0, -1}, 3.14159265358979},  // dy < 0 and dx = 0 adds pi
        {{1, 0}, 1.570796326794895},
        {{-1, 0}, -1.570796326794895},
        {{1, 1}, std::atan(1.0)},
        {{1, -1}, std::atan(-1.0) + 3.14159265358979},
        {{-1, -1}, std::atan(1.0) - 3.14159265358979},
        {{-1, 1}, std::atan(-1.0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaneBearing({0, 0}, c.to), c.bearing) << c.to.x << "," << c.to.y;
    }
    // Only differences count, not where the points lie.
    EXPECT_EQ(PlaneBearing({100, 200}, {100, 199}), 3.14159265358979);
}

TEST(PlaneGeometryTest, DistancesAndLines) {
    EXPECT_EQ(PlaneDistance(1, 2, 4, 6), 5.0);
    EXPECT_EQ(PlaneDistanceSquared(1, 2, 4, 6), 25.0);

    // a is y1 - y2, b is x2 - x1 and c makes the value zero at both points: -4 * 1 + 2 * 1 + 2 =
    // 0.
    Line l = LineThroughPoints({1, 1}, {3, 5});
    EXPECT_EQ(l.a, -4.0);
    EXPECT_EQ(l.b, 2.0);
    EXPECT_EQ(l.c, 1.0 * 5.0 - 1.0 * 3.0);
    EXPECT_EQ(LineValueAt(l.a, l.b, l.c, {1, 1}), 0.0);
    EXPECT_EQ(LineValueAt(l.a, l.b, l.c, {2, 3}), 0.0);
    // Points on either side give values of opposite sign.
    double left = LineValueAt(l.a, l.b, l.c, {0, 5});
    double right = LineValueAt(l.a, l.b, l.c, {5, 0});
    EXPECT_LT(left * right, 0.0);
}

TEST(PlaneGeometryTest, IntersectLinesFindsTheCrossing) {
    // x - y = 0 and x + y - 2 = 0 cross at (1, 1).
    PointD out{-7, -7};
    EXPECT_EQ(IntersectLines(1, -1, 0, 1, 1, -2, out), 1);
    EXPECT_DOUBLE_EQ(out.x, 1.0);
    EXPECT_DOUBLE_EQ(out.y, 1.0);

    Line edge = LineThroughPoints({0, 0}, {10, 10});
    // The second line is given by two points on it, x + y = 4, and meets y = x at (2, 2).
    EXPECT_EQ(IntersectLineWithPoints(edge.a, edge.b, edge.c, {0, 4}, {4, 0}, out), 1);
    EXPECT_DOUBLE_EQ(out.x, 2.0);
    EXPECT_DOUBLE_EQ(out.y, 2.0);
}

TEST(PlaneGeometryTest, IntersectLinesRefusesParallelAndNearlyParallelLines) {
    // With a1 = 1, b1 = 0, a2 = 0 the determinant is exactly b2; the threshold
    // is the single-precision 1e-6 widened to double.
    const double threshold = 9.999999974752427e-07;
    struct Case {
        // The limit itself still counts as crossing; only a determinant of smaller size is
        // refused, whatever its sign.
        double det;
        int found;
    } cases[] = {
        {0.0, 0},        {std::nextafter(threshold, 0.0), 0},
        {threshold, 1},  {9.99999998e-07, 1},  // below the double 1e-6, above the float one
        {-threshold, 1}, {-9.9e-07, 0},
        {1e-3, 1},
    };
    for (const Case& c : cases) {
        PointD out{-7, -7};
        EXPECT_EQ(IntersectLines(1, 0, -2, 0, c.det, 0, out), c.found) << c.det;
        if (!c.found) {
            EXPECT_EQ(out, (PointD{-7, -7})) << "output touched for " << c.det;
        }
    }
    PointD out{-7, -7};
    // The same direction at twice the scale: 1 * 2 - 2 * 1 = 0.
    EXPECT_EQ(IntersectLines(1, 1, 0, 2, 2, 5, out), 0);
    // Two equal points define no line; their a and b are zero, and so is the determinant.
    EXPECT_EQ(IntersectLineWithPoints(1, 0, 0, {3, 3}, {3, 3}, out), 0);
    EXPECT_EQ(out, (PointD{-7, -7}));
}

// The shorter way round in whole degrees, positive towards larger angles. From 350 to 10 the
// difference of -340 becomes 20. A half turn keeps the sign of its difference, so both 180 and
// -180 occur.
TEST(PlaneGeometryTest, TurnAngleTable) {
    struct Case {
        int from, to, turn;
    } cases[] = {
        {350, 10, 20}, {10, 350, -20}, {0, 180, 180},  {180, 0, -180},
        {90, 45, -45}, {0, 0, 0},      {0, 181, -179}, {181, 0, 179},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TurnAngle(c.from, c.to), c.turn) << c.from << " -> " << c.to;
    }
}

TEST(PlaneGeometryTest, FastInverseSqrtUsesItsOwnMagicAndOneNewtonStep) {
    // Bit patterns worked out step by step in single precision; the often
    // quoted magic 0x5F3759DF gives one unit more in the last place here.
    EXPECT_EQ(std::bit_cast<uint32_t>(FastInverseSqrt(1.0f)), 0x3F7F910Eu);
    // Four times the input halves the result, so only the exponent differs from the line above.
    EXPECT_EQ(std::bit_cast<uint32_t>(FastInverseSqrt(4.0f)), 0x3EFF910Eu);
    for (float x : {0.01f, 0.5f, 2.0f, 3.0f, 100.0f, 12345.0f, 1e8f}) {
        float expected = 1.0f / std::sqrt(x);
        // One Newton step leaves an error just under 0.2 percent; for 1 the result is about
        // 0.9983.
        EXPECT_NEAR(FastInverseSqrt(x), expected, expected * 0.002f) << x;
    }
}

TEST(PlaneGeometryTest, SegmentPairInterpolatesXYZAndZeroesW) {
    SegmentPair s({1, 2, 3, 9}, {5, 10, -1, 9});
    EXPECT_EQ(s.Direction(), (Point4D{4, 8, -4, 0}));
    // A quarter of the way from x = 1 to 5 is 2. The w of 9 at both ends never reaches the result.
    EXPECT_EQ(s.PointAt(0.25), (Point4D{2, 4, 2, 0}));
    // Positions past the end are carried on along the line, not held at the end point.
    EXPECT_EQ(s.PointAt(1.5), (Point4D{7, 14, -3, 0}));
}

TEST(PlaneGeometryTest, ProjectionOntoALine) {
    // With both ends equal the projection is that point.
    EXPECT_EQ(ProjectOntoLine({2, 2}, {2, 2}, {9, 9}), (PointD{2, 2}));
    EXPECT_EQ(ProjectOntoLine({0, 0}, {10, 0}, {-5, 3}), (PointD{-5, 0}));  // beyond a
    PointD q = ProjectOntoLine({0, 0}, {4, 4}, {4, 0});
    EXPECT_DOUBLE_EQ(q.x, 2.0);
    EXPECT_DOUBLE_EQ(q.y, 2.0);
}

// Unlike the projection onto a line, the result stops at the ends: (-2, 1) gives (0, 0) and not
// (-2, 0). A segment of one point gives that point.
TEST(PlaneGeometryTest, NearestPointOnSegmentTable) {
    struct Case {
        PointD a, b, p, nearest;
    } cases[] = {
        {{0, 0}, {10, 0}, {4, 3}, {4, 0}},
        {{0, 0}, {10, 0}, {-2, 1}, {0, 0}},
        {{0, 0}, {10, 0}, {13, -1}, {10, 0}},
        {{10, 0}, {0, 0}, {4, 3}, {4, 0}},  // either order of the ends
        {{10, 0}, {0, 0}, {-2, 1}, {0, 0}},
        {{0, 0}, {0, 10}, {3, 10}, {0, 10}},  // end value included
        {{0, 0}, {0, 10}, {3, 11}, {0, 10}},
        {{5, 5}, {5, 5}, {1, 1}, {5, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestPointOnSegment(c.a, c.b, c.p), c.nearest) << c.p.x << "," << c.p.y;
    }
}

}  // namespace

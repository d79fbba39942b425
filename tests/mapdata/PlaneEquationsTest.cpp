/*
 * Builds planes a*x + b*y + c*z + d = 0 from three points and intersects lines with them. Expected
 * values are worked out by hand, and a degenerate plane and a parallel line are covered as well.
 * The ground plane used for the crossings is itself made by PlaneFromPoints, so an error there
 * shows up in those tests too.
 */
#include <gtest/gtest.h>

#include "mapdata/PlaneEquations.h"

namespace {

struct Plane {
    double a, b, c, d;
};

// The normal is (p2 - p1) x (p3 - p1), so swapping two of the points flips its sign.
Plane PlaneOf(const Point3D& p1, const Point3D& p2, const Point3D& p3) {
    Plane pl{};
    PlaneFromPoints(pl.a, pl.b, pl.c, pl.d, p1, p2, p3);
    return pl;
}

// Zero for a point on the plane; the sign tells the side otherwise.
double ValueAt(const Plane& pl, const Point3D& p) {
    return pl.a * p.x + pl.b * p.y + pl.c * p.z + pl.d;
}

}  // namespace

TEST(PlaneEquationsTest, GroundPlaneHasOnlyAZNormal) {
    // The camera geometry's ground: three points at z = 0.
    const Plane pl = PlaneOf({0, 0, 0}, {1, 1, 0}, {0, 1, 0});
    EXPECT_EQ(pl.a, 0.0);
    EXPECT_EQ(pl.b, 0.0);
    EXPECT_EQ(pl.d, 0.0);
    // (p2 - p1) x (p3 - p1) = (1, 1, 0) x (0, 1, 0) = (0, 0, 1).
    EXPECT_EQ(pl.c, 1.0);
}

TEST(PlaneEquationsTest, PlaneIsTheCrossProductAndHoldsItsPoints) {
    const Point3D p1{1, 2, 3}, p2{4, -1, 0.5}, p3{-2, 5, 7};
    const Plane pl = PlaneOf(p1, p2, p3);
    // (3, -3, -2.5) x (-3, 3, 4) = (-12 + 7.5, 7.5 - 12, 9 - 9)
    EXPECT_DOUBLE_EQ(pl.a, -4.5);
    EXPECT_DOUBLE_EQ(pl.b, -4.5);
    EXPECT_DOUBLE_EQ(pl.c, 0.0);
    for (const Point3D& p : {p1, p2, p3}) EXPECT_NEAR(ValueAt(pl, p), 0.0, 1e-12);
}

TEST(PlaneEquationsTest, CollinearPointsGiveNoPlane) {
    // All four coefficients come out as zero, and that is the only sign of failure, as no result
    // code is looked at here.
    const Plane pl = PlaneOf({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(pl.a, 0.0);
    EXPECT_EQ(pl.b, 0.0);
    EXPECT_EQ(pl.c, 0.0);
    EXPECT_EQ(pl.d, 0.0);
}

TEST(PlaneEquationsTest, LineCrossingTheGround) {
    const Plane ground = PlaneOf({0, 0, 0}, {1, 1, 0}, {0, 1, 0});
    struct Case {
        Point3D p, q, expected;
    };
    // In the first case z goes from 4 to -4, so the crossing is halfway. In the second it falls by
    // 2 from 10, so the crossing is at five times the way from p to q.
    const Case cases[] = {
        // Between the two points.
        {{0, 0, 4}, {2, 6, -4}, {1, 3, 0}},
        // Beyond q: the line, not the segment, is intersected.
        {{0, 0, 10}, {1, 2, 8}, {5, 10, 0}},
        // p already on the plane.
        {{3, 4, 0}, {5, 5, 5}, {3, 4, 0}},
    };
    for (const Case& c : cases) {
        Point3D r{-99, -99, -99};
        ASSERT_EQ(IntersectLinePlane(ground.a, ground.b, ground.c, ground.d, c.p, c.q, r), 1);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x);
        EXPECT_DOUBLE_EQ(r.y, c.expected.y);
        EXPECT_DOUBLE_EQ(r.z, c.expected.z);
    }
}

TEST(PlaneEquationsTest, ParallelLineLeavesTheOutputAlone) {
    const Plane ground = PlaneOf({0, 0, 0}, {1, 1, 0}, {0, 1, 0});
    // Both ends of the line are at z = 2. The result 0 tells the caller that r still holds its old
    // values.
    Point3D r{7, 8, 9};
    EXPECT_EQ(IntersectLinePlane(ground.a, ground.b, ground.c, ground.d, {0, 0, 2}, {5, 3, 2}, r),
              0);
    EXPECT_EQ(r.x, 7.0);
    EXPECT_EQ(r.y, 8.0);
    EXPECT_EQ(r.z, 9.0);
}

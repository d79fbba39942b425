/*
 * Checks the measuring functions for map geometries: lengths, nearest points and segments,
 * positions along a line, point in polygon, bearings and angle differences. Coordinates are
 * integer map units while distances are whole metres from the coordinate system, so most expected
 * values are built from the same conversion instead of being written as numbers. Small shapes with
 * round coordinates make the right edge or foot easy to see. Separate tests use shapes large
 * enough that products of their coordinates no longer fit in 32 bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "mapdata/GeometryMeasurements.h"
#include "mapdata/TestGeometries.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Map units: 100000 per degree; near the equator 1000 units are about 1113 m.
const UnitCoordinateSystem kMap(100000);

// Expected distances come from the same conversion the measured functions are given. The tests
// therefore check which points and edges are combined, not the metre formula itself, and sums can
// be compared exactly.
int32_t Dist(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return kMap.DistanceUnits(x0, y0, x1, y1);
}

TEST(GeometryMeasurementsTest, LengthSumsTheStoredEdges) {
    auto line = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}});
    auto closed = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}}, kGeometryPolygon);
    // The same three corners as the closed ring, without the repeated first point. Length then
    // lacks the edge c, whereas the point in polygon test further down treats both forms alike.
    auto open = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}}, kGeometryPolygon);
    const int32_t a = Dist(0, 0, 1000, 0), b = Dist(1000, 0, 1000, 1000),
                  c = Dist(1000, 1000, 0, 0);
    EXPECT_EQ(GeometryLength(kMap, *line), a + b);
    EXPECT_EQ(GeometryLength(kMap, *closed), a + b + c);
    EXPECT_EQ(GeometryLength(kMap, *open), a + b);  // the closing edge only when stored
    EXPECT_EQ(GeometryLength(kMap, SegmentGeometry(0, 0, 1000, 0)), a);
    EXPECT_EQ(GeometryLength(kMap, PointGeometry(5, 5)), 0);
    EXPECT_EQ(GeometryLength(kMap, EmptyGeometry()), 0);

    // A multi-geometry adds up its parts, 0 while it has none: the first part gives a, the second
    // b + c, and the gap between parts counts for nothing.
    TestMultiGeometry multi(kGeometryMultiPolyline);
    EXPECT_EQ(GeometryLength(kMap, multi), 0);
    multi.Add(MakeLine({{0, 0}, {1000, 0}}));
    multi.Add(MakeLine({{1000, 0}, {1000, 1000}, {0, 0}}));
    EXPECT_EQ(GeometryLength(kMap, multi), a + b + c);
}

TEST(GeometryMeasurementsTest, ProjectOnSegmentFindsTheFootOrTheNearerEnd) {
    // Single precision leaves the foot within a unit of the exact one.
    struct Case {
        int32_t x0, y0, x1, y1, px, py;
        double qx, qy;
    } cases[] = {
        {0, 0, 1000, 0, 400, 300, 400, 0},
        {1000, 0, 0, 0, 400, 300, 400, 0},
        {0, 0, 1000, 0, -200, 100, 0, 0},         // before the start
        {0, 0, 1000, 0, 1300, -100, 1000, 0},     // past the end
        {500, 0, 500, 1000, 800, 300, 500, 300},  // vertical
        {500, 0, 500, 1000, 800, -50, 500, 0},
        {500, 1000, 500, 0, 200, 1200, 500, 1000},
        {0, 0, 1000, 1000, 1000, 0, 500, 500},
        {0, 0, 1000, 10, 500, -300, 496.95, 4.97},
        {0, 0, 10, 1000, -300, 500, 4.97, 496.95},
        {742000, 4373000, 743000, 4373000, 742400, 4373300, 742400, 4373000},
        {742000, 4373000, 742000, 4374000, 742300, 4373400, 742000, 4373400},
        {742000, 4373000, 743000, 4374000, 743000, 4373000, 742500, 4373500},
        {7, 7, 7, 7, 100, 100, 7, 7},  // a single point
    };
    // The foot is found in plain map units, with no allowance for degrees of longitude shrinking
    // northwards. In the row near 43.73 north, the corner beside a 1000 by 1000 diagonal lands on
    // its middle, (742500, 4373500). For (0,0)-(1000,10) and (500,-300) the fraction is (500000 -
    // 3000) / 1000100 = 0.49695, hence 496.95 and 4.97.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << ","
                                        << c.y1 << ") p=(" << c.px << "," << c.py << ")");
        int32_t qx = -1, qy = -1;
        int32_t d = ProjectOnSegment(kMap, c.x0, c.y0, c.x1, c.y1, c.px, c.py, qx, qy);
        EXPECT_LE(std::abs(qx - c.qx), 1.0) << qx;
        EXPECT_LE(std::abs(qy - c.qy), 1.0) << qy;
        // Measured from the whole-unit foot that was handed back, not from the exact one, so the
        // distance and the output point always agree.
        EXPECT_EQ(d, Dist(qx, qy, c.px, c.py));
    }
}

TEST(GeometryMeasurementsTest, DistanceToGeometryByKind) {
    // The value -7 lies on none of the shapes, so an output that was never written can be told
    // from a real coordinate.
    int32_t qx = -7, qy = -7;
    EXPECT_EQ(DistanceToGeometry(kMap, PointGeometry(100, 200), 100, 500, qx, qy),
              Dist(100, 200, 100, 500));
    EXPECT_EQ(qx, 100);
    EXPECT_EQ(qy, 200);

    EXPECT_EQ(DistanceToGeometry(kMap, SegmentGeometry(0, 0, 1000, 0), 400, 300, qx, qy),
              Dist(400, 0, 400, 300));
    EXPECT_EQ(qx, 400);

    // A polygon is measured to its outline, not its interior.
    auto square = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, kGeometryPolygon);
    // The point is inside, 400 units from the bottom edge, 500 from both sides and 600 from the
    // top, so the answer is the foot on the bottom edge and not 0.
    EXPECT_EQ(DistanceToGeometry(kMap, *square, 500, 400, qx, qy), Dist(500, 0, 500, 400));
    EXPECT_EQ(qx, 500);
    EXPECT_EQ(qy, 0);

    // One point: its distance, outputs left alone; no points: -1.
    qx = qy = -7;
    EXPECT_EQ(DistanceToGeometry(kMap, *MakeLine({{10, 10}}), 10, 310, qx, qy),
              Dist(10, 10, 10, 310));
    EXPECT_EQ(qx, -7);
    EXPECT_EQ(qy, -7);
    EXPECT_EQ(DistanceToGeometry(kMap, PolylineGeometry(), 0, 0, qx, qy), -1);
    EXPECT_EQ(DistanceToGeometry(kMap, EmptyGeometry(), 0, 0, qx, qy), -1);
    EXPECT_EQ(DistanceToGeometry(kMap, TestMultiGeometry(kGeometryMultiPolygon), 0, 0, qx, qy), -1);
}

TEST(GeometryMeasurementsTest, NearestSegmentKeepsTheFirstOfEqualDistances) {
    // The line runs out and back over the same ground: both segments are
    // equally near every point beside it.
    auto line = MakeLine({{0, 0}, {1000, 0}, {0, 0}, {0, 1000}});
    int32_t qx, qy, index = -1;
    // Segments 0 and 1 both pass at 300 units, segment 2 at 400. The first of the equals has to
    // win, so a later segment may replace the best one only when it is strictly nearer.
    EXPECT_EQ(NearestSegmentOfPolyline(kMap, *line, 400, 300, qx, qy, index),
              Dist(400, 0, 400, 300));
    EXPECT_EQ(index, 0);
    // The foot on segment 2 is (0, 700), 300 units away; the other two segments come no nearer
    // than their shared end at (0, 0).
    EXPECT_EQ(NearestSegmentOfPolyline(kMap, *line, -300, 700, qx, qy, index),
              Dist(0, 700, -300, 700));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(PointsOf(*NearestSegment(kMap, *line, -300, 700)), (Points{{0, 0}, {0, 1000}}));
    EXPECT_EQ(PointsOf(*NearestSegment(kMap, *line, 400, 300)), (Points{{0, 0}, {1000, 0}}));

    auto two = MakeLine({{0, 0}, {1000, 0}});
    // Beyond the end of the line the distance is to the end point, and the segment still counts as
    // the nearest one.
    EXPECT_EQ(NearestSegmentOfPolyline(kMap, *two, 2000, 0, qx, qy, index), Dist(1000, 0, 2000, 0));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(NearestSegmentOfPolyline(kMap, *MakeLine({{5, 5}}), 0, 0, qx, qy, index), -1);

    // A single segment is its own nearest segment wherever the point lies. Geometries without any
    // segment, such as a point or a line of one point, give null, so callers have to check.
    EXPECT_EQ(PointsOf(*NearestSegment(kMap, SegmentGeometry(1, 2, 3, 4), 0, 0)),
              (Points{{1, 2}, {3, 4}}));
    EXPECT_EQ(NearestSegment(kMap, PointGeometry(1, 2), 0, 0), nullptr);
    EXPECT_EQ(NearestSegment(kMap, *MakeLine({{5, 5}}), 0, 0), nullptr);
}

TEST(GeometryMeasurementsTest, DistanceAlongALineCountsToThePointItself) {
    auto line = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}});
    const int32_t first = Dist(0, 0, 1000, 0);
    // The nearest segment is found first, then the full lengths of the segments before it are
    // added to the straight distance from its start to the point. Here that is segment 1, so the
    // first 1000 units count in full.
    EXPECT_EQ(DistanceAlongGeometry(kMap, *line, 1000, 500), first + Dist(1000, 0, 1000, 500));
    // Off the line: from the nearest segment's start to the point, not to its foot.
    EXPECT_EQ(DistanceAlongGeometry(kMap, *line, 1200, 500), first + Dist(1000, 0, 1200, 500));
    EXPECT_EQ(DistanceAlongGeometry(kMap, *line, 300, 100), Dist(0, 0, 300, 100));
    EXPECT_EQ(DistanceAlongGeometry(kMap, PointGeometry(1, 1), 500, 500), 0);
    EXPECT_EQ(DistanceAlongGeometry(kMap, SegmentGeometry(0, 0, 1000, 0), 700, 0),
              Dist(0, 0, 700, 0));
    // A line of one point has no segment to choose, so the straight distance from that point is
    // returned. A point geometry gives 0 instead, and a multi-geometry -1.
    EXPECT_EQ(DistanceAlongGeometry(kMap, *MakeLine({{0, 0}}), 700, 0), Dist(0, 0, 700, 0));
    EXPECT_EQ(DistanceAlongGeometry(kMap, TestMultiGeometry(kGeometryMultiPolyline), 0, 0), -1);
}

TEST(GeometryMeasurementsTest, PointAtDistanceFromEitherEnd) {
    // Four points make segments 0 to 2. From the start the result is the index of the segment
    // reached, -1 at distance 0 and 3 past the end. From the end it is that index plus one, so the
    // middle segment gives 2, with 4 at distance 0 and 0 past the start.
    auto line = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}, {2000, 1000}});
    const int32_t l0 = Dist(0, 0, 1000, 0), l1 = Dist(1000, 0, 1000, 1000),
                  l2 = Dist(1000, 1000, 2000, 1000);
    struct Case {
        int32_t d;
        bool fromStart;
        int32_t result, x, y;
        int32_t tolerance;
    } cases[] = {
        {0, true, -1, 0, 0, 0},
        {l0, true, 0, 1000, 0, 0},  // exactly the first segment: its end point
        {l0 + l1 / 2, true, 1, 1000, 500, 1},
        {l0 + l1 + l2, true, 2, 2000, 1000, 0},
        {l0 + l1 + l2 + 1, true, 3, 0, 0, 0},
        {0, false, 4, 2000, 1000, 0},
        {l2, false, 3, 1000, 1000, 0},
        {l2 + l1 / 2, false, 2, 1000, 500, 1},
        {l2 + l1 + l0, false, 1, 0, 0, 0},
        {l2 + l1 + l0 + 1, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "d=" << c.d << (c.fromStart ? " from start" : " from end"));
        // Past either end the outputs are set to 0, 0, which the -7 makes visible. The result
        // therefore has to be checked before the point is used.
        int32_t x = -7, y = -7;
        EXPECT_EQ(PointAtDistance(kMap, *line, c.d, c.fromStart, x, y), c.result);
        EXPECT_LE(std::abs(x - c.x), c.tolerance) << x;
        EXPECT_LE(std::abs(y - c.y), c.tolerance) << y;
    }

    int32_t x = -7, y = -7;
    // With no segment to walk, any distance above 0 is already past the end: result 0, the number
    // of segments, and a zeroed point. Distance 0 still gives the point itself.
    EXPECT_EQ(PointAtDistance(kMap, *MakeLine({{5, 5}}), 100, true, x, y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(PointAtDistance(kMap, *MakeLine({{5, 5}}), 0, true, x, y), -1);
    EXPECT_EQ(x, 5);
}

// A ten-degree segment: the unit difference times the metres left overflows
// 32 bits, and the point must still land where the fraction says.
TEST(GeometryMeasurementsTest, PointsFarAlongLongSegmentsDoNotOverflow) {
    SegmentGeometry longSegment(0, 0, 1000000, 0);
    const int32_t length = Dist(0, 0, 1000000, 0);
    // The segment is about 1113 km long. At 600000 metres the product 1000000 * 600000 is 6e11,
    // far above the 32-bit limit of about 2.1e9, and the point belongs near x = 539000. The last
    // distance stops one metre short of the end.
    for (int32_t d : {600000, 1000000, length - 1}) {
        const double expected = 1000000.0 * d / length;
        int32_t x, y;
        EXPECT_EQ(PointAtDistance(kMap, longSegment, d, true, x, y), 0);
        EXPECT_NEAR(x, expected, 1.0) << d;
        // Walking from the other end mirrors the position, and the result is 1, the index of the
        // only segment plus one.
        EXPECT_EQ(PointAtDistance(kMap, longSegment, d, false, x, y), 1);
        EXPECT_NEAR(x, 1000000.0 - expected, 1.0) << d;
        auto p = PointGeometryAtDistance(kMap, longSegment, d);
        EXPECT_NEAR(p->X(0), expected, 1.0) << d;
        EXPECT_EQ(p->Y(0), 0);
    }
}

TEST(GeometryMeasurementsTest, PointGeometryAtDistance) {
    auto line = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}});
    const int32_t l0 = Dist(0, 0, 1000, 0), l1 = Dist(1000, 0, 1000, 1000);
    EXPECT_EQ(PointsOf(*PointGeometryAtDistance(kMap, *line, 0)), (Points{{0, 0}}));
    EXPECT_EQ(PointsOf(*PointGeometryAtDistance(kMap, *line, l0)), (Points{{1000, 0}}));
    auto middle = PointGeometryAtDistance(kMap, *line, l0 + l1 / 2);
    EXPECT_EQ(middle->X(0), 1000);
    EXPECT_NEAR(middle->Y(0), 500, 1);
    EXPECT_EQ(PointsOf(*PointGeometryAtDistance(kMap, *line, l0 + l1)), (Points{{1000, 1000}}));
    // One metre past the end gives a point at (0, 0), not null and not the last point. The same
    // answer comes back for a point geometry, whose own coordinates (3, 3) are not used.
    EXPECT_EQ(PointsOf(*PointGeometryAtDistance(kMap, *line, l0 + l1 + 1)), (Points{{0, 0}}));

    // A repeated point is a zero-length segment: it gives its start rather
    // than dividing by zero.
    auto repeated = MakeLine({{500, 500}, {500, 500}, {1500, 500}});
    EXPECT_EQ(PointsOf(*PointGeometryAtDistance(kMap, *repeated, 0)), (Points{{500, 500}}));
    EXPECT_EQ(PointsOf(*PointGeometryAtDistance(kMap, PointGeometry(3, 3), 0)), (Points{{0, 0}}));
}

TEST(GeometryMeasurementsTest, PointInPolygonEdgesVerticesAndHoles) {
    // The left and bottom edges belong to the square, the right and top edges do not, and of the
    // corners only (0, 0) is inside. Squares laid side by side thus claim a shared edge once.
    auto closed = MakeLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, kGeometryPolygon);
    auto open = MakeLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, kGeometryPolygon);
    struct Case {
        int32_t x, y;
        int inside;
    } cases[] = {
        {5, 5, 1},  {-5, 5, 0}, {15, 5, 0},  {5, -1, 0}, {5, 11, 0}, {0, 5, 1},  // left edge
        {10, 5, 0},                                                              // right edge
        {5, 0, 1},                                                               // bottom edge
        {5, 10, 0},                                                              // top edge
        {0, 0, 1},  {10, 0, 0}, {10, 10, 0}, {0, 10, 0},                         // vertices
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInPolygon(kMap, *closed, c.x, c.y), c.inside) << c.x << "," << c.y;
        // The ring is closed by the test itself when the first point is not repeated, so both
        // forms must agree on every point, edges included.
        EXPECT_EQ(PointInPolygon(kMap, *open, c.x, c.y), c.inside)
            << "unclosed ring " << c.x << "," << c.y;
    }
}

TEST(GeometryMeasurementsTest, PointInPolygonWithAHole) {
    // One ring around a square hole, joined to the outline by a bridge along
    // y = 15 that is walked in and out again.
    auto ring = MakeLine({{0, 0},
                          {30, 0},
                          {30, 30},
                          {0, 30},
                          {0, 15},
                          {10, 15},
                          {10, 20},
                          {20, 20},
                          {20, 10},
                          {10, 10},
                          {10, 15},
                          {0, 15},
                          {0, 0}},
                         kGeometryPolygon);
    struct Case {
        int32_t x, y;
        int inside;
    } cases[] = {
        {5, 5, 1}, {25, 25, 1}, {25, 15, 1}, {15, 15, 0}, {12, 18, 0}, {15, 5, 1}, {35, 15, 0},
    };
    // Going right from (15, 15), the ring is crossed at x = 20 and x = 30, an even number, so the
    // point is outside. From (25, 15) only x = 30 remains and the point is inside. The bridge lies
    // on y = 15 too, and being walked both ways it must not change either answer.
    for (const Case& c : cases) {
        EXPECT_EQ(PointInPolygon(kMap, *ring, c.x, c.y), c.inside) << c.x << "," << c.y;
    }

    // A multi-polygon is tested by its first part only.
    TestMultiGeometry multi(kGeometryMultiPolygon);
    multi.Add(MakeLine({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}}, kGeometryPolygon));
    // This part lies within the first like a hole. The point (15, 15) is still inside, which shows
    // that it is not subtracted.
    multi.Add(MakeLine({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}, kGeometryPolygon));
    EXPECT_EQ(PointInPolygon(kMap, multi, 15, 15), 1);
    EXPECT_EQ(PointInPolygon(kMap, multi, 45, 15), 0);
    EXPECT_EQ(PointInPolygon(kMap, TestMultiGeometry(kGeometryMultiPolygon), 1, 1), 0);

    // Only polygons have an inside.
    auto line = MakeLine({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}});
    EXPECT_EQ(PointInPolygon(kMap, *line, 5, 5), 0);
}

// Edges two degrees long on both axes overflow 32-bit crossing products.
TEST(GeometryMeasurementsTest, PointInLargePolygonsDoesNotOverflow) {
    // The long side is the line x + y = 200000, and the points lie close to it: 99999 + 99999 =
    // 199998 is inside, 100002 + 99999 = 200001 outside. Products such as 200000 * 200000 = 4e10
    // do not fit in 32 bits and could flip the answer.
    auto triangle = MakeLine({{0, 0}, {200000, 0}, {0, 200000}, {0, 0}}, kGeometryPolygon);
    EXPECT_EQ(PointInPolygon(kMap, *triangle, 99999, 99999), 1);
    EXPECT_EQ(PointInPolygon(kMap, *triangle, 100002, 99999), 0);
    EXPECT_EQ(PointInPolygon(kMap, *triangle, 1000, 198000), 1);
    EXPECT_EQ(PointInPolygon(kMap, *triangle, 3000, 198000), 0);
}

TEST(GeometryMeasurementsTest, GeoBearingTable) {
    struct Case {
        int32_t x0, y0, x1, y1, scale, bearing;
    } cases[] = {
        {0, 0, 100000, 0, 100000, 0},
        {0, 0, 0, 100000, 100000, 90},
        {0, 0, -100000, 0, 100000, 180},
        {0, 0, 0, -100000, 100000, 270},
        {0, 0, 100000, 100000, 100000, 45},
        {0, 0, 100000, -100000, 100000, 315},
        {0, 0, 1, 0, 100000, 0},
        // At 60 degrees north a degree of longitude is about half a degree of
        // latitude: 26 degrees, not the 14 of the unscaled vector.
        {0, 6000000, 200000, 6050000, 100000, 26},
        {0, 60000000, 2000000, 60500000, 1000000, 26},
        {0, 0, 0, 0, 100000, 0},
    };
    // Bearings are whole degrees counted from east through north, so north is 90 and south 270. In
    // the rows at 60 north, two degrees of longitude shrink to about one against half a degree of
    // latitude: atan(0.5) is 26.57, cut to 26 and not rounded. The scale is the number of units
    // per degree, and two equal points give 0.
    for (const Case& c : cases) {
        EXPECT_EQ(GeoBearing(c.x0, c.y0, c.x1, c.y1, c.scale), c.bearing)
            << "(" << c.x0 << "," << c.y0 << ") -> (" << c.x1 << "," << c.y1 << ")";
    }
    // Across the whole span of GPS units the differences stay exact.
    EXPECT_EQ(GeoBearing(-180000000, 0, 180000000, 0, 1000000), 0);
}

TEST(GeometryMeasurementsTest, AngleDifferenceTable) {
    struct Case {
        int32_t a, b, difference;
    } cases[] = {
        {10, 350, 20},  {350, 10, -20}, {0, 180, 180}, {180, 0, 180},
        {0, 179, -179}, {90, 90, 0},    {359, 0, -1},  {0, 359, 1},
    };
    // The result is a - b brought into the range above -180 up to and including 180. 10 - 350 =
    // -340 becomes 20, and 0 - 180 = -180 becomes 180, so opposite directions give the same value
    // in either order.
    for (const Case& c : cases) {
        EXPECT_EQ(AngleDifference(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

}  // namespace

/*
 * Runs the line decorator over short hand-made lines and checks the number, size and place of the
 * symbols it builds. Lines come from flat x, y lists, and a Context carries the unit, allocator
 * and view into a build. The caller owns the geometry that comes back, so the tests put it into
 * unique_ptr or delete it. Results are judged from their points alone, mostly by centroid, radius
 * and closing point. Scale matters, since dots turn into plain segments when the view is zoomed
 * out.
 */
#include "maprender/LineDecorator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <vector>

#include "mapdata/BufferAllocator.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/PartListGeometry.h"
#include "maprender/ViewTransform2D.h"

namespace {

using Pts = std::vector<int32_t>;

// Takes x, y pairs; a last number without a partner is dropped.
std::unique_ptr<PolylineGeometry> DecoratedLine(const Pts& xy) {
    auto g = std::make_unique<PolylineGeometry>();
    for (size_t i = 0; i + 1 < xy.size(); i += 2) g->AppendPoint(xy[i], xy[i + 1]);
    return g;
}

Pts DecoratedPointsOf(const Geometry& g) { return Pts(g.Begin(), g.End()); }

// Centre and largest distance of a part's points from it.
struct Extent {
    double cx = 0, cy = 0, radius = 0;
};

// Averages the distinct points first and then takes the largest distance from that average, so a
// square with corners 5 off its centre each way gives hypot(5, 5), about 7.07. The part needs at
// least two points, since the sums are divided by the count without the closing point.
Extent ExtentOf(const Geometry& g) {
    Extent e;
    const int32_t n = g.PointCount() - 1;  // the closing point repeats the first
    for (int32_t i = 0; i < n; ++i) {
        e.cx += g.X(i);
        e.cy += g.Y(i);
    }
    e.cx /= n;
    e.cy /= n;
    for (int32_t i = 0; i < n; ++i) {
        e.radius = std::max(e.radius, std::hypot(g.X(i) - e.cx, g.Y(i) - e.cy));
    }
    return e;
}

void ExpectClosed(const Geometry& g) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(g.PointCount(), 2);
    EXPECT_EQ(g.X(0), g.X(g.PointCount() - 1));
    EXPECT_EQ(g.Y(0), g.Y(g.PointCount() - 1));
}

class LineDecoratorTest : public ::testing::Test {
protected:
    LineDecoratorTest() { view.SetScale(10); }  // close enough for dots
    // The context points at the fixture's own allocator and view, so it must not outlive the test.
    // A scale changed on the view later is seen through contexts made before.
    LineDecorator::Context Context(int32_t unit) {
        LineDecorator::Context c;
        c.unit = unit;
        c.allocator = &heap;
        c.view = &view;
        return c;
    }

    HeapBufferAllocator heap;
    ViewTransform2D view;
    LineDecorator d;
};

TEST_F(LineDecoratorTest, SymbolsAreSpacedAlongEachSegment) {
    using Builder = MultiPolygonGeometry* (LineDecorator::*)(const Geometry&,
                                                             const LineDecorator::Context&,
                                                             MultiPolygonGeometry*);
    // Radii are corner distances: a dash reaching 10 along and 5 across gives hypot(10, 5), about
    // 11.2, and a dot scaled by 0.9 gives 4 x 0.9 = 3.6. The arrowheads' 40/3 fits a triangle 20
    // long: a tip at +10 and two base corners at -10 average -10/3, which leaves the tip 13.3 from
    // the centroid.
    struct Case {
        const char* name;
        Builder build;
        int32_t unit;
        Pts line;
        int parts;  // including the arrowheads' leading marker
        double radius;  // of the first symbol (after the marker), from its centroid
    };
    // Dots: a = 5 gives a dot radius of 4 and a spacing S of 10.
    const Case cases[] = {
        {"dots at 1.9 S: two dots scaled by 0.9", &LineDecorator::Dots, 5, Pts{0, 0, 19, 0}, 2,
         3.6},
        {"dots on a short segment: one at 0.8 size", &LineDecorator::Dots, 5, Pts{0, 0, 4, 0}, 1,
         3.2},
        {"dots at 3.5 S: three with equal gaps", &LineDecorator::Dots, 5, Pts{0, 0, 35, 0}, 3, 4},
        {"dash on a segment of 1.5 a: none", &LineDecorator::Dashes, 10, Pts{0, 0, 15, 0}, 0, 0},
        {"dash between 1.5 a and 3 a: one", &LineDecorator::Dashes, 10, Pts{0, 0, 25, 0}, 1,
         std::hypot(10, 5)},
        {"dashes at 10 a: three", &LineDecorator::Dashes, 10, Pts{0, 0, 100, 0}, 3,
         std::hypot(10, 5)},
        {"squares at 5 a: two", &LineDecorator::Squares, 10, Pts{0, 0, 0, 50}, 2,
         std::hypot(5, 5)},
        {"arrowheads on 10 a segments: one every second", &LineDecorator::Arrowheads, 1,
         Pts{0, 0, 10, 0, 20, 0, 30, 0, 40, 0}, 3, 40.0 / 3},
        {"arrowheads on a 90 a segment: two", &LineDecorator::Arrowheads, 1, Pts{0, 0, 90, 0},
         3, 40.0 / 3},
        {"stripes on a first segment of 5 x 2a: five", &LineDecorator::Stripes, 10,
         Pts{0, 0, 100, 0}, 5, std::hypot(10, 5)},
        {"stripes: 5 x 2a, then 6 on the next segment of 5 x 2a", &LineDecorator::Stripes, 10,
         Pts{0, 0, 100, 0, 200, 0}, 11, std::hypot(10, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = DecoratedLine(c.line);
        std::unique_ptr<MultiPolygonGeometry> out((d.*c.build)(*line, Context(c.unit), nullptr));
        // A null result counts as no parts, so a builder may return either null or an empty
        // geometry where 0 is expected.
        const int32_t parts = out ? out->PartCount() : 0;
        ASSERT_EQ(parts, c.parts);
        if (parts == 0) continue;
        const bool marker = c.build == &LineDecorator::Arrowheads;
        // The arrowheads' part 0 is the marker, with all points at the origin and so no radius to
        // measure; the first real symbol is part 1.
        const Geometry* first = out->PartAt(marker ? 1 : 0);
        ExpectClosed(*first);
        // Points are whole numbers, so the radius can only be near the computed one.
        EXPECT_NEAR(ExtentOf(*first).radius, c.radius, 1.0);
        for (int32_t i = 0; i < parts; ++i) {
            const Extent e = ExtentOf(*out->PartAt(i));
            // Only x is checked, from the line's start at 0 to its last point. For the squares,
            // whose line runs along y, this means staying within 1 of x = 0.
            EXPECT_GE(e.cx, -1);  // every symbol lies along the line
            EXPECT_LE(e.cx, line->X(line->PointCount() - 1) + 1);
        }
    }
}

TEST_F(LineDecoratorTest, ArrowheadsWaitForShortSegmentsToAddUp) {
    // Each segment is 10 units long and the arrow 20, so neither can hold it alone; together they
    // give room for one arrow, centred on the joint at x = 10.
    std::unique_ptr<MultiPolygonGeometry> out(
        d.Arrowheads(*DecoratedLine({0, 0, 10, 0, 20, 0}), Context(1), nullptr));
    ASSERT_EQ(out->PartCount(), 2);
    // The leading marker is four points at the origin.
    const Geometry* marker = out->PartAt(0);
    ASSERT_EQ(marker->PointCount(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(std::pair(marker->X(i), marker->Y(i)), std::pair(0, 0));
    // The arrow lies between the two segments, pointing along the line.
    const Geometry* arrow = out->PartAt(1);
    // The centroid of a triangle lies behind its middle: corners at x = 20, 0 and 0 average 6.67,
    // which is 3.33 short of 10 and just inside the tolerance.
    EXPECT_NEAR(ExtentOf(*arrow).cx, 10, 3.5);
    EXPECT_EQ(arrow->X(0), 20);  // the tip, half the 20a arrow ahead of its middle
    // The decorator keeps the sizes of its last build. With a unit of 1 the first is 20, the
    // arrow's length.
    EXPECT_EQ(d.Unit(), 20);
    EXPECT_EQ(d.SecondUnit(), 80);
}

TEST_F(LineDecoratorTest, SquaresTurnInSnappedSteps) {
    struct Case {
        double v;
        int32_t sine, cosine;
    };
    // Turns are in 16.16 fixed point, where 65536 is 1: 32768 and 56756 are the sine and cosine of
    // 30 degrees, and 46341 is both for 45. Input is a sine. Up to 0.42262, close to the sine of
    // 25 degrees, the square stays straight, and it does so again at 0.95 and 1.0, as a quarter
    // turn maps a square onto itself.
    const Case table[] = {{0.0, 0, 65536},        {0.2, 0, 65536},         {0.5, 32768, 56756},
                          {0.7071, 46341, 46341}, {0.866, 56756, 32768},   {0.95, 0, 65536},
                          {0.42262, 0, 65536},    {0.42263, 32768, 56756}, {1.0, 0, 65536}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.v);
        const LineDecorator::Turn t = LineDecorator::SnapSquareRotation(c.v);
        EXPECT_EQ(t.sine, c.sine);
        EXPECT_EQ(t.cosine, c.cosine);
    }
    // A segment rising at 30 degrees turns its squares by 30 degrees: no
    // corner then lies on the axis-aligned square's corner.
    const double length = 1000;
    const auto slope = DecoratedLine({0, 0, int32_t(length * 0.866), int32_t(length * 0.5)});
    std::unique_ptr<MultiPolygonGeometry> turned(d.Squares(*slope, Context(100), nullptr));
    // This line rises by 200 in about 1000, a sine of roughly 0.2, which the table above snaps to
    // no turn.
    const auto flat = DecoratedLine({0, 0, int32_t(length * 0.98), int32_t(length * 0.2)});
    std::unique_ptr<MultiPolygonGeometry> straight(d.Squares(*flat, Context(100), nullptr));
    ASSERT_GT(turned->PartCount(), 0);
    ASSERT_GT(straight->PartCount(), 0);
    // An unturned square has a first edge with equal x or equal y at both ends; a turn of 30
    // degrees leaves neither equal.
    const auto firstEdgeIsAxisAligned = [](const Geometry& g) {
        return g.X(0) == g.X(1) || g.Y(0) == g.Y(1);
    };
    EXPECT_FALSE(firstEdgeIsAxisAligned(*turned->PartAt(0)));
    EXPECT_TRUE(firstEdgeIsAxisAligned(*straight->PartAt(0)));
}

TEST_F(LineDecoratorTest, DotsBecomePlainSegmentsWhenZoomedOut) {
    UnitCoordinateSystem cs{100000};
    view.SetCoordinateSystem(&cs);
    view.SetScreenSize(200, 100);
    view.SetCentre(7.0, 45.0);
    // The switch lies between 79 and 80: at 80 each segment comes back as a two-point polyline, at
    // 79 the dots return.
    view.SetScale(80);
    std::unique_ptr<MultiPolygonGeometry> out(
        d.Dots(*DecoratedLine({0, 0, 100, 0, 100, 100}), Context(5), nullptr));
    ASSERT_EQ(out->PartCount(), 2);
    EXPECT_EQ(out->PartAt(1)->Kind(), kGeometryPolyline);
    EXPECT_EQ(DecoratedPointsOf(*out->PartAt(1)), (Pts{100, 0, 100, 100}));
    view.SetScale(79);
    out.reset(d.Dots(*DecoratedLine({0, 0, 100, 0, 100, 100}), Context(5), nullptr));
    // Two parts would again be one per segment; more can only mean several symbols on a segment.
    EXPECT_GT(out->PartCount(), 2);
}

TEST_F(LineDecoratorTest, BuildersRefuseWhatTheyCannotBuild) {
    LineDecorator::Context none = Context(10);
    none.allocator = nullptr;
    const auto line = DecoratedLine({0, 0, 100, 0});
    EXPECT_EQ(d.Dots(*line, none, nullptr), nullptr);
    EXPECT_EQ(d.Squares(*line, none, nullptr), nullptr);
    EXPECT_EQ(d.Dashes(*line, none, nullptr), nullptr);
    EXPECT_EQ(d.Arrowheads(*line, none, nullptr), nullptr);
    EXPECT_EQ(d.Stripes(*line, none, nullptr), nullptr);
    // A usable allocator is not enough: a unit of 0 is refused, and so is a single point, which
    // has no segment to carry an arrow.
    EXPECT_EQ(d.Stripes(*line, Context(0), nullptr), nullptr);
    EXPECT_EQ(d.Arrowheads(*DecoratedLine({5, 5}), Context(10), nullptr), nullptr);
    // The outline falls back on the heap, and a line of one repeated point
    // gives an empty polygon.
    std::unique_ptr<Geometry> outline(d.Outline(*line, none, true, nullptr));
    ASSERT_NE(outline, nullptr);
    EXPECT_GT(outline->PointCount(), 0);
    std::unique_ptr<Geometry> empty(d.Outline(*DecoratedLine({5, 5, 5, 5}), Context(10), true, nullptr));
    // The result here is an empty geometry and not null, so a caller has to look at the point
    // count as well as the pointer.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->PointCount(), 0);
}

TEST_F(LineDecoratorTest, OutlineSurroundsTheLineWithoutSpikes) {
    // Repeated points do not count: the right angle is given as four points but has three distinct
    // ones, hence 3 + 3 + 3 + 3 + 1 = 13. Leaving out the end cap takes away its 3 points, 11 - 3
    // = 8 for the straight line.
    struct Case {
        const char* name;
        Pts line;
        bool endCap;
        int32_t points;
    };
    // 3 start-cap points, the right side, 3 end-cap points, the left side,
    // the closing point; repeated points are dropped.
    const Case cases[] = {
        {"straight", Pts{0, 0, 1000, 0}, true, 3 + 2 + 3 + 2 + 1},
        {"right angle, a repeated point", Pts{0, 0, 1000, 0, 1000, 0, 1000, 1000}, true,
         3 + 3 + 3 + 3 + 1},
        {"170 degree turn", Pts{0, 0, 1000, 0, 15, 87}, true, 3 + 3 + 3 + 3 + 1},
        {"without end cap", Pts{0, 0, 1000, 0}, false, 3 + 2 + 2 + 1},
    };
    const int32_t a = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as null so that the end-cap cases can show it was left alone. When the outline
        // does set it, the caller owns the head, hence the second unique_ptr.
        Geometry* head = nullptr;
        const auto line = DecoratedLine(c.line);
        std::unique_ptr<Geometry> outline(d.Outline(*line, Context(a), c.endCap, &head));
        std::unique_ptr<Geometry> headOwner(head);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->PointCount(), c.points);
        ExpectClosed(*outline);
        // Every outline point lies about a from the nearest line point or
        // segment: a mitre spike at the sharp turn would lie ~11 a away.
        for (int32_t i = 0; i < outline->PointCount(); ++i) {
            double nearest = 1e18;
            for (int32_t k = 0; k + 1 < line->PointCount(); ++k) {
                const double x0 = line->X(k), y0 = line->Y(k);
                const double dx = line->X(k + 1) - x0, dy = line->Y(k + 1) - y0;
                const double len2 = dx * dx + dy * dy;
                // A repeated point makes a segment of length 0, which would divide by zero below.
                if (len2 == 0) continue;
                // Projects the outline point onto the segment and clamps to its ends. On the
                // straight line a cap point at (-20, 0) projects to -0.02, is clamped to 0 and
                // measures 20 from the start.
                const double t = std::clamp(((outline->X(i) - x0) * dx + (outline->Y(i) - y0) * dy) / len2, 0.0, 1.0);
                nearest = std::min(nearest, std::hypot(outline->X(i) - x0 - t * dx,
                                                       outline->Y(i) - y0 - t * dy));
            }
            // The limit is 30 for a = 20, which leaves room for the mitre of a right angle, 20 x
            // 1.414 = 28.3.
            EXPECT_LE(nearest, 1.5 * a) << "point " << i;
        }
        if (!c.endCap) {
            ASSERT_NE(head, nullptr);
            // e - 2o, the tip a ahead of the end, e + 2o, closed.
            EXPECT_EQ(DecoratedPointsOf(*head), (Pts{1000, -40, 1020, 0, 1000, 40, 1000, -40}));
        } else {
            EXPECT_EQ(head, nullptr);
        }
    }
}

TEST_F(LineDecoratorTest, OneWayArrowsOnlyOnLongSegmentsInTheNearPartOfTheScreen) {
    UnitCoordinateSystem cs{100000};
    view.SetCoordinateSystem(&cs);
    view.SetScreenSize(200, 300);
    view.SetScale(100);
    view.SetCentre(7.0, 45.0);
    // Read after the view is fully set up, because the lines below are placed relative to this
    // rectangle. The smaller y is the near, lower edge of the screen.
    const Rect& r = view.VisibleRect();
    const int32_t cx = (r.x0 + r.x1) / 2;
    const int32_t bottom = r.y0 + (r.y1 - r.y0) / 10, top = r.y1 - (r.y1 - r.y0) / 10;
    const int32_t a = 10;
    LineDecorator::ArrowList arrows;
    LineDecorator::Context c = Context(a);
    // Setting the list is what collects arrows; they come as a side product of Outline().
    c.arrows = &arrows;
    // Long near the bottom, long near the top, short near the bottom.
    for (const Pts& line : {Pts{cx - 100, bottom, cx + 100, bottom},
                            Pts{cx - 100, top, cx + 100, top},
                            Pts{cx, bottom, cx + 4 * a - 1, bottom}}) {
        // The outline itself is not needed here and is freed at once. The third line is 4 x 10 - 1
        // = 39 long, one short of four units, and yields no arrow.
        delete d.Outline(*DecoratedLine(line), c, true, nullptr);
    }
    ASSERT_EQ(arrows.size(), 1u);
    // The list holds plain pointers, so the test has to take over the arrow to free it.
    std::unique_ptr<Geometry> arrow(arrows[0]);
    EXPECT_EQ(arrow->PointCount(), 8);
    ExpectClosed(*arrow);
    // The tip points along the segment (east) from its middle.
    const double w = double(a) * view.CorrectionDenominator() / view.CorrectionNumerator();
    EXPECT_NEAR(arrow->X(4), cx + w, 2);
    EXPECT_NEAR(arrow->Y(4), bottom, 2);
}

}  // namespace

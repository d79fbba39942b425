#include "maprender/NaviLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "mapdata/GeometryMeasurements.h"
#include "tests/mapdata/FakeRoute.h"
#include "tests/maprender/OverlayTestSupport.h"

using namespace overlay_test;
using fake_route::TestRoute;

namespace {

using Line = std::vector<LinePoint>;
// The test routes stay within a few hundred units of the origin, so with this view only scale,
// arrow length and guidance decide what is reported.
constexpr Rect kEverywhere{-100000, -100000, 100000, 100000};
// 27 of 100000 units per degree is 0.00027 degrees, times 111319.5 m gives 30.06 m. The usual 75 m
// arrow therefore spans two and a half segments.
constexpr int32_t kStep = 27;  // about 30 m at the equator

// An empty optional makes the query return false and leaves the output untouched. The position
// stays invalid until a test sets it.
struct FakeGuidance : GuidanceState {
    std::optional<GuidanceManeuver> next, second;
    CursorPosition here = CursorPosition::Invalid();
    bool NextManeuver(GuidanceManeuver& out) const override {
        if (next) out = *next;
        return next.has_value();
    }
    bool SecondManeuver(GuidanceManeuver& out) const override {
        if (second) out = *second;
        return second.has_value();
    }
    CursorPosition CurrentPosition() const override { return here; }
};

// A one-leg route whose segments have the given shapes, each segment as long
// as its shape measures.
struct ShapedRoute {
    // Each shape needs at least one point, because its first and last points become the segment's
    // ends.
    explicit ShapedRoute(const std::vector<Line>& shapes)
        : route(std::vector<std::vector<int>>{{int(shapes.size())}}) {
        for (size_t i = 0; i < shapes.size(); ++i) {
            EdgeSegment& s = route.At(0, 0, int32_t(i));
            auto g = std::make_unique<PolylineGeometry>();
            for (LinePoint p : shapes[i]) g->AppendPoint(p.x, p.y);
            s.firstX = shapes[i].front().x, s.firstY = shapes[i].front().y;
            s.secondX = shapes[i].back().x, s.secondY = shapes[i].back().y;
            // The length has to be measured before the geometry is moved into the segment, since
            // the pointer is null afterwards.
            s.length = GeometryLength(cs, *g);
            s.SetGeometry(std::move(g));
        }
        // The segments were changed after the route was constructed, so the leg totals and then
        // the bounds are worked out again from the new lengths and ends.
        static_cast<GraphRouteLeg*>(route.PartAt(0)->LegAt(0))->UpdateTotals();
        route.RecomputeBounds();
    }
    UnitCoordinateSystem cs{100000};
    TestRoute route;
};

// n straight segments running east from (0, 0).
std::vector<Line> StraightEast(int n) {
    // Segment i ends at x = 27 * (i + 1), so a manoeuvre at index 2 lies at x = 81 and one at
    // index 4 at x = 135.
    std::vector<Line> out;
    for (int i = 0; i < n; ++i) out.push_back({{kStep * i, 0}, {kStep * i + kStep, 0}});
    return out;
}

// Degrees count from east towards north and the result is rounded to whole units. From (81, 27),
// 130 degrees and 81 units give (29, 89).
LinePoint Toward(LinePoint from, double degrees, int32_t units) {
    const double r = degrees * M_PI / 180.0;
    return {from.x + int32_t(std::lround(units * std::cos(r))),
            from.y + int32_t(std::lround(units * std::sin(r)))};
}

// The layer is given pointers to the route and the guidance, so both are declared before it and
// outlive it.
struct NaviTestLayer {
    explicit NaviTestLayer(const std::vector<Line>& shapes, int32_t arrow = 75)
        : world(shapes), layer(&world.route, &guidance, nullptr) {
        layer.SetArrowLength(arrow);
    }
    std::vector<Hit> Query(int32_t scale = 100, int* result = nullptr) {
        return HitsOf(layer, kEverywhere, scale, result);
    }
    ShapedRoute world;
    FakeGuidance guidance;
    NaviLayer layer;
};

// Measures with the same function and unit system as the route's segment lengths. The result is a
// whole number, so callers allow a metre or two.
int32_t Metres(const Line& line) {
    PolylineGeometry g;
    for (LinePoint p : line) g.AppendPoint(p.x, p.y);
    return GeometryLength(UnitCoordinateSystem(100000), g);
}

TEST(NaviLayerTest, ArrowsAreBuiltAndReportedOnlyBelowScale400) {
    struct Case {
        int32_t scale;
        int32_t arrow;
        size_t hits;
    };
    // The first two cases sit on either side of the limit; the third shows that a length of -1
    // suppresses the arrow even at a close scale. Four hits are two lines and two shadows.
    const Case cases[] = {{399, 75, 4}, {400, 75, 0}, {100, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " / " << c.arrow);
        NaviTestLayer t(StraightEast(8), c.arrow);
        t.guidance.next = GuidanceManeuver{100, {0, 0, 2}};
        // Starts at a value the query is not expected to return, so the 0 checked below must have
        // been written by the call.
        int result = -9;
        EXPECT_EQ(t.Query(c.scale, &result).size(), c.hits);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(t.layer.Set(0).valid, c.hits > 0);
    }
}

TEST(NaviLayerTest, WithoutGuidanceStateOrOutsideTheRouteNothingIsReported) {
    ShapedRoute world(StraightEast(4));
    NaviLayer orphan(&world.route, nullptr, nullptr);
    int result = 0;
    HitsOf(orphan, kEverywhere, 100, &result);
    EXPECT_EQ(result, -1);

    NaviTestLayer t(StraightEast(8));
    t.guidance.next = GuidanceManeuver{100, {0, 0, 2}};
    // The route covers only x from 0 to 216 at y = 0, far from this rectangle.
    EXPECT_TRUE(HitsOf(t.layer, Rect{5000, 5000, 6000, 6000}, 100).empty());
    EXPECT_FALSE(t.layer.Set(0).valid) << "nothing is built for a view off the route";
}

TEST(NaviLayerTest, ApproachAndExitRunAlongTheRouteWithShiftedShadows) {
    NaviTestLayer t(StraightEast(8));
    t.guidance.next = GuidanceManeuver{-100, {0, 0, 2}};  // after (81, 0)
    t.Query();
    const NaviLayer::ArrowSet& set = t.layer.Set(0);
    ASSERT_TRUE(set.valid);
    // The set stores the segment after the manoeuvre: index 2 becomes 3.
    EXPECT_EQ(set.position, (CursorPosition{0, 0, 3}));
    const Line& approach = set.lines[0];
    const Line& exit = set.lines[1];
    // Going back 75 m from x = 81 passes 54 and 27 and ends about 15 m into the first segment,
    // which makes four points.
    ASSERT_EQ(approach.size(), 4u);
    EXPECT_EQ(approach.back(), (LinePoint{81, 0})) << "runs toward the manoeuvre";
    EXPECT_NEAR(Metres(approach), 75, 1);
    EXPECT_EQ(exit.front(), (LinePoint{81, 0}));
    EXPECT_NEAR(Metres(exit), 75, 1);
    ASSERT_EQ(set.lines[2].size(), approach.size());
    // A shadow is its line moved by 3 units east and 3 south, point by point.
    EXPECT_EQ(set.lines[2][1], (LinePoint{approach[1].x + 3, approach[1].y - 3}));
    EXPECT_EQ(set.lines[3].back(), (LinePoint{exit.back().x + 3, exit.back().y - 3}));
}

TEST(NaviLayerTest, TheExitLineStopsWhereTheRouteTurnsSharply) {
    struct Case {
        double turn;  // degrees left of the exit's heading (north)
        bool stops;
    };
    // The two turns lie on either side of the limit: 40 degrees ends the exit at the corner, 30
    // lets it run its full length.
    for (const Case& c : {Case{40, true}, Case{30, false}}) {
        SCOPED_TRACE(c.turn);
        std::vector<Line> shapes = StraightEast(3);
        const LinePoint corner{81, kStep};
        shapes.push_back({{81, 0}, corner});  // the exit turns north, 30 m
        // The last segment is about 90 m long, so an exit that goes on past the corner has enough
        // road to reach 75 m.
        const LinePoint after = Toward(corner, 90 + c.turn, 3 * kStep);
        shapes.push_back({corner, after});
        NaviTestLayer t(shapes);
        t.guidance.next = GuidanceManeuver{-100, {0, 0, 2}};
        t.Query();
        const Line& exit = t.layer.Set(0).lines[1];
        if (c.stops) {
            EXPECT_EQ(exit, (Line{{81, 0}, corner}));
        } else {
            EXPECT_NEAR(Metres(exit), 75, 1);
        }
    }
}

TEST(NaviLayerTest, AnExitOverCurvedSegmentsKeepsEveryInnerPoint) {
    std::vector<Line> shapes = StraightEast(3);
    // Three gently bending segments of about 20 m each after the manoeuvre.
    shapes.push_back({{81, 0}, {90, 1}, {99, 3}});
    // Each segment starts where the previous one ended, and the expected line holds such a shared
    // point once. All three together measure about 65 m, less than the 75 m arrow, so the exit
    // reaches the route's end uncut.
    shapes.push_back({{99, 3}, {108, 6}, {117, 10}});
    shapes.push_back({{117, 10}, {126, 15}, {135, 21}});
    NaviTestLayer t(shapes);
    t.guidance.next = GuidanceManeuver{1, {0, 0, 2}};
    t.Query();
    EXPECT_EQ(t.layer.Set(0).lines[1],
              (Line{{81, 0}, {90, 1}, {99, 3}, {108, 6}, {117, 10}, {126, 15}, {135, 21}}));
}

TEST(NaviLayerTest, ATurnBackArrowTakesInTheSegmentOfTheTurn) {
    struct Case {
        const char* name;
        LinePoint after;  // where the segment after the manoeuvre ends
        int32_t approachMetres;
    };
    // Both routes turn back at (108, 0). Only when the road after the turn differs from the one
    // before it does the approach grow by the turn's own segment.
    const Case cases[] = {
        {"back along the same road", {81, 0}, 75},
        {"back by another road", {81, kStep}, 105},  // 75 m before it plus its 30 m
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Line> shapes = StraightEast(4);
        shapes.push_back({{108, 0}, c.after});
        shapes[3] = {{81, 0}, {108, 0}};
        NaviTestLayer t(shapes);
        t.guidance.next = GuidanceManeuver{15, {0, 0, 3}};
        t.Query();
        const NaviLayer::ArrowSet& set = t.layer.Set(0);
        ASSERT_TRUE(set.valid);
        EXPECT_EQ(set.lines[0].back(), (LinePoint{108, 0}));
        EXPECT_NEAR(Metres(set.lines[0]), c.approachMetres, 2);
        EXPECT_EQ(set.lines[1].front(), (LinePoint{108, 0}));
    }
}

TEST(NaviLayerTest, ARoundaboutExitAfterItsEntryKeepsTheEntryArrow) {
    NaviTestLayer t(StraightEast(10));
    t.guidance.next = GuidanceManeuver{2, {0, 0, 2}};
    t.guidance.second = GuidanceManeuver{4, {0, 0, 4}};
    t.Query();
    ASSERT_TRUE(t.layer.Set(0).valid);
    // Copies, not references: the second query may change the set, and a reference would then be
    // compared with itself.
    const Line approach = t.layer.Set(0).lines[0];
    const Line exit = t.layer.Set(0).lines[1];
    EXPECT_EQ(approach.back(), (LinePoint{135, 0})) << "through the roundabout to exit 5";
    EXPECT_EQ(exit.front(), (LinePoint{135, 0}));

    // The entry at index 2 is now behind the position and the exit has become the next manoeuvre.
    // The same arrow has to stay, without a second one for the exit.
    t.guidance.next = GuidanceManeuver{4, {0, 0, 4}};
    t.guidance.second.reset();
    t.guidance.here = {0, 0, 3};
    t.Query();
    EXPECT_EQ(t.layer.Set(0).lines[0], approach);
    EXPECT_EQ(t.layer.Set(0).lines[1], exit);
    EXPECT_FALSE(t.layer.Set(1).valid);
}

TEST(NaviLayerTest, TheFollowingArrowMovesUpWhenTheFirstIsPassed) {
    struct Case {
        int32_t secondIndex;
        bool marked;
    };
    // The first arrow's exit reaches about x = 148. A second manoeuvre at index 4 (x = 135) falls
    // within it, one at index 9 (x = 270) is well beyond it.
    for (const Case& c : {Case{4, true}, Case{9, false}}) {
        SCOPED_TRACE(c.secondIndex);
        NaviTestLayer t(StraightEast(14));
        t.guidance.next = GuidanceManeuver{100, {0, 0, 2}};
        t.guidance.here = {0, 0, 0};
        t.Query();
        // The position is still at segment 0, so the first arrow is kept and the new manoeuvre
        // fills the second set.
        t.guidance.next = GuidanceManeuver{-100, {0, 0, c.secondIndex}};
        const std::vector<Hit> hits = t.Query();
        ASSERT_TRUE(t.layer.Set(1).valid);
        EXPECT_EQ(t.layer.Set(0).marked, c.marked);
        // Shadows first; a marked exit is reported as a plain line.
        const int32_t exitShadow = c.marked ? 3 : 4, exit = c.marked ? 1 : 2;
        // Each hit pairs an object id with a line kind. Ids 1 to 4 belong to the first set and 5
        // to 8 to the second, so id 6 is the second exit, while 0 and 9 are outside the range.
        EXPECT_EQ(hits, (std::vector<Hit>{{3, 3}, {7, 3}, {4, exitShadow}, {8, 4}, {1, 1},
                                          {5, 1}, {2, exit}, {6, 2}}));
        const Line secondExit = t.layer.Set(1).lines[1];
        EXPECT_EQ(PointsOf(t.layer.CreateObject(6)).size(), secondExit.size());
        EXPECT_EQ(t.layer.CreateObject(0), nullptr);
        EXPECT_EQ(t.layer.CreateObject(9), nullptr);

        t.guidance.here = {0, 0, 3};
        t.Query();
        EXPECT_TRUE(t.layer.Set(1).valid) << "not yet past: the arrow stays";
        // The first set holds position 3, and only going beyond it drops the arrow. The second set
        // then moves into the first place, leaving four hits and nothing behind id 6.
        t.guidance.here = {0, 0, 4};
        EXPECT_EQ(t.Query().size(), 4u);
        EXPECT_EQ(t.layer.Set(0).lines[1], secondExit);
        EXPECT_FALSE(t.layer.Set(1).valid);
        EXPECT_EQ(t.layer.CreateObject(6), nullptr);
    }
}

TEST(NaviLayerTest, StylesAreWidenedByTwelve) {
    NaviTestLayer t(StraightEast(2));
    GeometryStyle style;
    style.line.penWidth = 4;
    style.line.arrowEnd = 1;
    t.layer.SetStyle(2, style);
    // The width 4 becomes 16, while the arrow end is passed on as it was. Style 1 was not set and
    // remains at its default, without the extra width.
    EXPECT_EQ(t.layer.GetStyle(2)->line.penWidth, 16);
    EXPECT_EQ(t.layer.GetStyle(2)->line.arrowEnd, 1);
    EXPECT_EQ(*t.layer.GetStyle(1), GeometryStyle{});
}

}  // namespace

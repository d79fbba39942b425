/*
 * Checks how a route is cut into pieces and which line is drawn for a piece at a given scale. The
 * tests lay out straight routes of 10-unit segments along the x axis, build the layer on them and
 * read the cuts directly from its fine and coarse pieces. Drawn lines take two steps: a query sets
 * the area and scale, then CreateObject turns a piece's id into points. A fake road layer supplies
 * the curved shapes that can replace straight segments.
 */
#include "maprender/RouteLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakeRoadLayer.h"
#include "tests/mapdata/FakeRoute.h"
#include "tests/maprender/OverlayTestSupport.h"

using namespace overlay_test;
using fake_route::TestRoute;
using Legs = std::vector<std::vector<int>>;

namespace {

// The routes queried with this area reach x = 450 at most, so every piece of the chosen level is
// met.
constexpr Rect kRouteEverywhere{-100000, -100000, 100000, 100000};

// Pieces as (first, last) segment pairs.
std::vector<std::pair<int32_t, int32_t>> Spans(const std::vector<RouteLayer::Piece>& pieces) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const RouteLayer::Piece& p : pieces) out.emplace_back(p.first, p.last);
    return out;
}

TEST(RouteLayerTest, LongLegsAreCutIntoPiecesOf41AndOf301Segments) {
    TestRoute route(Legs{{95}});
    RouteLayer layer(&route, nullptr, nullptr);
    EXPECT_EQ(Spans(layer.FinePieces()),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 40}, {41, 81}, {82, 94}}));
    ASSERT_EQ(Spans(layer.CoarsePieces()), (std::vector<std::pair<int32_t, int32_t>>{{0, 94}}));
    // With 10 units to a segment, segments 41 to 81 run from x = 410 to 820. The route is flat,
    // which leaves bounds of zero height.
    EXPECT_EQ(layer.FinePieces()[1].bounds, (Rect{410, 0, 820, 0}));
    EXPECT_EQ(layer.FinePieces()[0].line, (std::vector<LinePoint>{{0, 0}, {410, 0}}))
        << "short segments keep only the ends of the piece";
}

TEST(RouteLayerTest, EveryLegStartsNewPieces) {
    TestRoute route(Legs{{3, 2}});
    RouteLayer layer(&route, nullptr, nullptr);
    ASSERT_EQ(layer.FinePieces().size(), 2u);
    EXPECT_EQ(layer.FinePieces()[1].leg, 1);
    EXPECT_EQ(layer.FinePieces()[1].line, (std::vector<LinePoint>{{30, 0}, {50, 0}}));
}

TEST(RouteLayerTest, AJunctionPassedTwiceCutsThePieceThere) {
    TestRoute route(Legs{{5}});
    // The first segment starts at (0, 0) and the third ends there again, which closes a loop.
    const std::vector<std::pair<LinePoint, LinePoint>> ends = {
        {{0, 0}, {100, 0}}, {{100, 0}, {100, 30}}, {{100, 30}, {0, 0}},
        {{0, 0}, {0, -50}}, {{0, -50}, {7, -90}}};
    for (int32_t i = 0; i < 5; ++i) {
        EdgeSegment& s = route.At(0, 0, i);
        s.firstX = ends[size_t(i)].first.x, s.firstY = ends[size_t(i)].first.y;
        s.secondX = ends[size_t(i)].second.x, s.secondY = ends[size_t(i)].second.y;
    }
    RouteLayer layer(&route, nullptr, nullptr);
    // The cut comes at segment 2, which closes the loop, and that segment belongs to both pieces.
    EXPECT_EQ(Spans(layer.FinePieces()),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 4}}));
}

TEST(RouteLayerTest, TheScalePicksCoarseFineOrDetailedLines) {
    TestRoute route(Legs{{45}});
    RouteLayer layer(&route, nullptr, nullptr);
    struct Case {
        int32_t scale;
        size_t pieces;
        size_t pointsOfFirst;
    };
    // 45 segments make one coarse piece, or two fine ones of 41 and 4 segments. The first fine
    // piece drawn in detail has 41 segments and so 42 points.
    const Case cases[] = {
        {60000, 1, 2},   // coarse
        {59999, 2, 2},   // fine, simplified
        {10000, 2, 2},   // fine, simplified
        {9999, 2, 42},   // fine, every segment end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The query has to come first: its scale decides which level the ids given to CreateObject
        // refer to.
        EXPECT_EQ(HitsOf(layer, kRouteEverywhere, c.scale).size(), c.pieces);
        EXPECT_EQ(PointsOf(layer.CreateObject(0)).size(), c.pointsOfFirst);
    }
    // The last case left the fine level chosen, where id 1 exists, so the coarse level is chosen
    // again before asking for it.
    HitsOf(layer, kRouteEverywhere, 60000);
    EXPECT_EQ(layer.CreateObject(1), nullptr) << "the coarse level has one piece";
}

TEST(RouteLayerTest, QueriesMeetPiecesByBoundsAndNeedARoute) {
    TestRoute route(Legs{{45}});
    RouteLayer layer(&route, nullptr, nullptr);
    // The two pieces cover x from 0 to 410 and from 410 to 450, so an area from 420 to 430 meets
    // the second alone.
    EXPECT_EQ(HitsOf(layer, Rect{420, -5, 430, 5}, 100), (std::vector<Hit>{{1, 1}}));
    EXPECT_EQ(HitsOf(layer, Rect{410, 0, 410, 0}, 100), (std::vector<Hit>{{0, 1}, {1, 1}}))
        << "a shared edge meets both";

    RouteLayer empty(nullptr, nullptr, nullptr);
    // Starts at 0, so a -1 afterwards must have come from the query.
    int result = 0;
    HitsOf(empty, kRouteEverywhere, 100, &result);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(empty.HasData());
}

// Segment 1 of a three-segment route (10 m each) as the detailed line draws
// it: its road shape from the all-roads layer, or straight.
TEST(RouteLayerTest, CloseUpSegmentsTakeTheirRoadShapeWhenItIsWorthIt) {
    const Rect nearArea{0, -10, 30, 10};
    const Rect farArea{5000, 5000, 6000, 6000};
    const std::vector<std::pair<int32_t, int32_t>> curve = {{10, 0}, {15, 5}, {20, 0}};
    const std::vector<LinePoint> straight = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    const std::vector<LinePoint> shaped = {{0, 0}, {10, 0}, {15, 5}, {20, 0}, {30, 0}};
    struct Case {
        const char* name;
        int32_t edge;
        uint32_t flags;
        std::vector<std::pair<int32_t, int32_t>> road;
        int32_t scale;
        Rect area;
        std::vector<LinePoint> expected;
    };
    // The 10 m segment keeps its road shape at scale 300 and loses it at 301. A road that is
    // looked up but not found adds no points at all, so (20, 0), the end of segment 1, is missing
    // from the last expected line.
    const Case cases[] = {
        {"large enough and near", 0x10001, 0, curve, 300, nearArea, shaped},
        {"too small for the scale", 0x10001, 0, curve, 301, nearArea, straight},
        {"stored the other way", 0x10001, 0, {{20, 0}, {15, 5}, {10, 0}}, 300, nearArea, shaped},
        {"overview edge", 0x0001, 0, curve, 300, nearArea, straight},
        {"far from the view", 0x10001, 0, curve, 300, farArea, straight},
        {"far but marked for detail", 0x10001, kSegmentMissingNode, curve, 300, farArea, shaped},
        {"road not found", 0x10001, 0, {}, 300, nearArea, {{0, 0}, {10, 0}, {30, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoute route(Legs{{3}});
        route.At(0, 0, 0).edgeId = 0x0100;  // overview edges: always straight
        route.At(0, 0, 1).edgeId = c.edge;
        route.At(0, 0, 2).edgeId = 0x0102;
        route.At(0, 0, 1).flags = c.flags;
        FakeRoadLayer roads;
        if (!c.road.empty()) roads.Add({.edgeId = c.edge, .points = c.road});
        RouteLayer layer(&route, &roads, nullptr);
        ObjectIdList hits(-1);
        QueryFilter filter;
        filter.word = c.scale;
        // CreateObject takes just an id, so the area and scale it judges by come from this query.
        // The hits are ignored: the far area does not meet the piece, yet piece 0 can still be
        // built.
        layer.Query(&c.area, &hits, &filter, 0);
        std::vector<LinePoint> line;
        for (auto [x, y] : PointsOf(layer.CreateObject(0))) line.push_back({x, y});
        EXPECT_EQ(line, c.expected);
    }
}

TEST(RouteLayerTest, ARoadIsLookedUpOnceThenTakenFromTheCache) {
    TestRoute route(Legs{{3}});
    route.At(0, 0, 0).edgeId = 0x0100;
    route.At(0, 0, 1).edgeId = 0x10001;
    route.At(0, 0, 2).edgeId = 0x10002;  // only a neighbour of another id lies there
    FakeRoadLayer roads;
    roads.Add({.edgeId = 0x20000, .points = {{20, 0}, {30, 0}}});
    roads.Add({.edgeId = 0x10001, .points = {{10, 0}, {15, 5}, {20, 0}}});
    RouteLayer layer(&route, &roads, nullptr);
    const Rect area{0, -10, 30, 10};
    auto line = [&] {
        HitsOf(layer, area, 300);
        std::vector<LinePoint> out;
        for (auto [x, y] : PointsOf(layer.CreateObject(0))) out.push_back({x, y});
        return out;
    };
    // The look-up for segment 2 finds no road of its id, so the line stops at (20, 0).
    const std::vector<LinePoint> shaped = {{0, 0}, {10, 0}, {15, 5}, {20, 0}};
    EXPECT_EQ(line(), shaped);
    EXPECT_EQ(layer.RoadCacheSize(), 1u) << "a road not found is not cached";
    // The count so far includes the first build, so the difference isolates the second.
    const int before = roads.queries;
    EXPECT_EQ(line(), shaped);
    EXPECT_EQ(roads.queries - before, 1) << "only the road never found is asked again";

    // The shape cached for segment 1 is not used either, and segment 2 gets its end (30, 0) back.
    roads.suspended = true;
    EXPECT_EQ(line(), (std::vector<LinePoint>{{0, 0}, {10, 0}, {20, 0}, {30, 0}}))
        << "a suspended layer: every segment straight";
}

TEST(RouteLayerTest, LongSegmentsKeepTheirRoadShapeInTheSimplifiedLine) {
    TestRoute route(Legs{{3}});
    route.At(0, 0, 1).edgeId = 0x10001;
    // The stored length decides here, not the coordinates, which still put the segment's ends 10
    // units apart.
    route.At(0, 0, 1).length = 12000;  // longer than the fine level's 10 km
    FakeRoadLayer roads;
    roads.Add({.edgeId = 0x10001, .points = {{10, 0}, {15, 5}, {20, 0}}});
    RouteLayer layer(&route, &roads, nullptr);
    ASSERT_EQ(layer.FinePieces().size(), 1u);
    EXPECT_EQ(layer.FinePieces()[0].line,
              (std::vector<LinePoint>{{0, 0}, {10, 0}, {15, 5}, {20, 0}, {30, 0}}))
        << "the shape joins the thinned segment before it at their shared point";
    // The road point (15, 5) raises the largest y to 5; the segment ends alone would give 0.
    EXPECT_EQ(layer.FinePieces()[0].bounds, (Rect{0, 0, 30, 5}));
    EXPECT_EQ(layer.CoarsePieces()[0].line, (std::vector<LinePoint>{{0, 0}, {30, 0}}))
        << "not long enough for the coarse level";
}

TEST(RouteLayerTest, StylesAreWidenedByFour) {
    RouteLayer layer(nullptr, nullptr, nullptr);
    GeometryStyle style;
    style.line.colour = 0xff0000;
    style.line.penWidth = 5;
    EXPECT_EQ(layer.SetStyle(1, style), 1);
    EXPECT_EQ(layer.GetStyle(1)->line.penWidth, 9);
    EXPECT_EQ(layer.GetStyle(1)->line.colour, 0xff0000);
    EXPECT_EQ(layer.GetStyle(1)->line.penWidth, 9) << "not widened twice";
    // A kind that was given no style returns the plain default, with no four added to its width.
    EXPECT_EQ(*layer.GetStyle(2), GeometryStyle{});
}

}  // namespace

/*
 * Checks how a cursor walks a route held as groups of sets of segments, and what it answers about
 * the segment it stands on. The fake routes are built from set sizes; Init or Seek places the
 * cursor, steps move it, and its group, set and index are compared. A step off either end or a
 * failed Seek leaves it at the invalid position, from which Rewind or SeekLast can place it again.
 * The later tests add a fake road cache that supplies road records by edge id; without it the road
 * answers are null or 0.
 */
#include <gtest/gtest.h>

#include "mapdata/ObjectCursor.h"
#include "tests/mapdata/FakeRoute.h"

using namespace fake_route;
using Sets = std::vector<std::vector<int>>;

namespace {

constexpr CursorPosition kInvalid = CursorPosition::Invalid();

// The cursor works through pointers to the route and the cache, so both have to outlive it.
ObjectCursor CursorOn(TestRoute& route, RoadCache* cache = nullptr) {
    ObjectCursor c;
    c.Init(&route, cache);
    return c;
}

std::vector<std::pair<int32_t, int32_t>> PointsOf(const Geometry& g) {
    std::vector<std::pair<int32_t, int32_t>> pts;
    for (int32_t i = 0; i < g.PointCount(); ++i) pts.emplace_back(g.X(i), g.Y(i));
    return pts;
}

}  // namespace

TEST(ObjectCursorTest, PositionsOrderGroupThenSetThenIndex) {
    EXPECT_LT((CursorPosition{0, 1, 0}), (CursorPosition{0, 1, 1}));
    EXPECT_LT((CursorPosition{0, 1, 1}), (CursorPosition{1, 0, 0}));
    EXPECT_GT((CursorPosition{0, 2, 0}), (CursorPosition{0, 1, 9}));
    EXPECT_EQ((CursorPosition{1, 2, 3}), (CursorPosition{1, 2, 3}));
    EXPECT_LT(kInvalid, (CursorPosition{0, 0, 0}));
}

TEST(ObjectCursorTest, InitStandsOnTheFirstElement) {
    TestRoute route(Sets{{5, 5}, {3}});
    ObjectCursor c = CursorOn(route);
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(c.Position(), (CursorPosition{0, 0, 0}));
    EXPECT_EQ(c.CurrentMapObject(), &route.At(0, 0, 0));
    EXPECT_EQ(c.CurrentSetSize(), 5);
    EXPECT_EQ(c.SeekLast(), 1);
    EXPECT_EQ(c.Position(), (CursorPosition{1, 0, 2}));
    EXPECT_EQ(c.CurrentMapObject(), &route.At(1, 0, 2));
    EXPECT_EQ(c.CurrentSetSize(), 3);
}

TEST(ObjectCursorTest, EmptyRoutesLeaveTheCursorInvalid) {
    TestRoute none;
    TestRoute groupWithoutSet(Sets{{}});
    for (Route* route : {static_cast<Route*>(nullptr), static_cast<Route*>(&none),
                         static_cast<Route*>(&groupWithoutSet)}) {
        ObjectCursor c;
        c.Init(route, nullptr);
        EXPECT_FALSE(c.IsValid());
        EXPECT_EQ(c.Rewind(), 0);
        EXPECT_EQ(c.SeekLast(), 0);
        EXPECT_EQ(c.Position(), kInvalid);
        EXPECT_EQ(c.CurrentSetSize(), 0);
        EXPECT_EQ(c.CurrentMapObject(), nullptr);
        EXPECT_EQ(c.CurrentGeometry(), nullptr);
    }
}

TEST(ObjectCursorTest, StepsCrossSetsAndGroups) {
    TestRoute route(Sets{{5, 5}, {3}});
    struct Case {
        CursorPosition from;
        int32_t advance;  // negative: retreat by its size, through Advance
        bool useRetreat;
        CursorPosition to;
    };
    // Numbered straight through, the 13 segments run from 0 to 12: {0, 1, 0} is 5 and {1, 0, 0} is
    // 10. So {0, 0, 3} plus 3 is 6, which is {0, 1, 1}, and 13 steps from the first segment go
    // past 12.
    const Case cases[] = {
        {{0, 0, 3}, 3, false, {0, 1, 1}},  // across a set
        {{0, 1, 4}, 1, false, {1, 0, 0}},  // across a group
        {{0, 0, 0}, 12, false, {1, 0, 2}},
        {{0, 0, 2}, 0, false, {0, 0, 2}},
        {{1, 0, 2}, 1, false, kInvalid},  // off the end
        {{0, 0, 0}, 13, false, kInvalid},
        {{0, 0, 0}, 1, true, kInvalid},  // off the front
        {{1, 0, 0}, 1, true, {0, 1, 4}},
        {{0, 1, 1}, 3, true, {0, 0, 3}},
        {{1, 0, 2}, 12, true, {0, 0, 0}},
        {{0, 0, 2}, -2, false, {0, 0, 0}},  // a negative advance retreats
        {{0, 0, 2}, -3, true, {0, 1, 0}},   // and a negative retreat advances
    };
    for (const Case& c : cases) {
        ObjectCursor cursor = CursorOn(route);
        ASSERT_EQ(cursor.Seek(c.from), 1);
        if (c.useRetreat) {
            cursor.Retreat(c.advance);
        } else {
            cursor.Advance(c.advance);
        }
        EXPECT_EQ(cursor.Position(), c.to)
            << c.from.group << "," << c.from.set << "," << c.from.index
            << (c.useRetreat ? " back " : " on ") << c.advance;
    }
}

TEST(ObjectCursorTest, InvalidCursorStaysInvalid) {
    TestRoute route(Sets{{2}});
    ObjectCursor c = CursorOn(route);
    c.Advance(5);
    ASSERT_FALSE(c.IsValid());
    c.Retreat(1);
    c.Advance(-1);
    c.Prev();
    EXPECT_EQ(c.Position(), kInvalid);
    EXPECT_EQ(c.Rewind(), 1);  // until it is placed again
}

TEST(ObjectCursorTest, EmptySetsAndGroupsArePassedOver) {
    // Four segments exist: set 1 of group 0 and set 0 of group 2 are empty, and group 1 has no set
    // at all. A step from {0, 2, 0} therefore lands on {2, 1, 0}.
    TestRoute route(Sets{{2, 0, 1}, {}, {0, 1}});
    ObjectCursor c = CursorOn(route);
    const CursorPosition walk[] = {{0, 0, 0}, {0, 0, 1}, {0, 2, 0}, {2, 1, 0}};
    for (const CursorPosition& p : walk) {
        EXPECT_EQ(c.Position(), p);
        c.Next();
    }
    EXPECT_FALSE(c.IsValid());
    ASSERT_EQ(c.SeekLast(), 1);
    for (int i = 3; i >= 0; --i) {
        EXPECT_EQ(c.Position(), walk[i]);
        c.Prev();
    }
    EXPECT_FALSE(c.IsValid());
}

TEST(ObjectCursorTest, SeekChecksEveryPart) {
    TestRoute route(Sets{{5, 2}, {3}});
    struct Case {
        CursorPosition p;
        int result;
    };
    // An index is checked against the size of its own set: in group 0, set 0 accepts up to 4 but
    // set 1 only up to 1. Set 2 of group 0 and group 2 do not exist.
    const Case cases[] = {
        {{0, 0, 4}, 1},  {{1, 0, 2}, 1}, {{0, 1, 1}, 1}, {{0, 0, 5}, 0},  // one past the first set
        {{0, 1, 2}, 0},  {{0, 2, 0}, 0}, {{2, 0, 0}, 0}, {{0, 0, -1}, 0},
        {{-1, 0, 0}, 0}, {kInvalid, 0},
    };
    for (const Case& c : cases) {
        ObjectCursor cursor = CursorOn(route);
        EXPECT_EQ(cursor.Seek(c.p), c.result) << c.p.group << "," << c.p.set << "," << c.p.index;
        // Init had put the cursor on {0, 0, 0}, so this also shows that a failed Seek gives up the
        // old place instead of keeping it.
        EXPECT_EQ(cursor.Position(), c.result ? c.p : kInvalid);
    }
}

TEST(ObjectCursorTest, PostStepsAnswerThePlaceBefore) {
    TestRoute route(Sets{{2}, {1}});
    ObjectCursor c = CursorOn(route);
    c.Next();
    const ObjectCursor before = c.PostIncrement();
    EXPECT_EQ(before.Position(), (CursorPosition{0, 0, 1}));
    EXPECT_EQ(c.Position(), (CursorPosition{1, 0, 0}));
    const ObjectCursor again = c.PostDecrement();
    EXPECT_EQ(again.Position(), (CursorPosition{1, 0, 0}));
    EXPECT_EQ(c.Position(), (CursorPosition{0, 0, 1}));
    EXPECT_EQ(again.Container(), &route);  // copies keep the route
}

// Among these cases the road's points are turned round only when its first point is the segment's
// end, (10, 0). The direction is a separate answer: the road from (-5, 0) keeps its stored order
// and still gives -1. A segment with its own shape returns that shape as stored, even though a
// road record exists.
TEST(ObjectCursorTest, GeometryFollowsTheDirectionOfTravel) {
    using Points = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* name;
        Points road;  // empty: no road record
        bool ownGeometry;
        Points expected;  // empty: no geometry
        int direction;
    };
    // The segment is travelled from (0, 0) to (10, 0).
    const Case cases[] = {
        {"road stored along", {{0, 0}, {4, 3}, {10, 0}}, false, {{0, 0}, {4, 3}, {10, 0}}, 1},
        {"road stored from its end",
         {{10, 0}, {4, 3}, {0, 0}},
         false,
         {{0, 0}, {4, 3}, {10, 0}},
         -1},
        {"ends at the segment's end", {{-5, 0}, {10, 0}}, false, {{-5, 0}, {10, 0}}, -1},
        {"its own geometry", {{10, 0}, {0, 0}}, true, {{7, 7}, {8, 8}}, -1},
        {"no road record", {}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoute route(Sets{{1}});
        EdgeSegment& e = route.At(0, 0, 0);
        if (c.ownGeometry) {
            auto shape = std::make_unique<PolylineGeometry>();
            shape->AppendPoint(7, 7);
            shape->AppendPoint(8, 8);
            e.SetGeometry(std::move(shape));
        }
        RoadCache cache;
        if (!c.road.empty()) cache.AddRoad(e.edgeId, c.road);
        ObjectCursor cursor = CursorOn(route, &cache);
        std::unique_ptr<Geometry> g = cursor.CurrentGeometry();
        if (c.expected.empty()) {
            EXPECT_EQ(g, nullptr);
        } else {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(PointsOf(*g), c.expected);
        }
        EXPECT_EQ(cursor.CurrentDirection(), c.direction);
    }
}

TEST(ObjectCursorTest, RoadRecordIsLookedUpByEdgeIdAtTheSegmentsKnownPoint) {
    TestRoute route(Sets{{2}});
    EdgeSegment& second = route.At(0, 0, 1);  // no first node: its second point
    // With its first node missing, the segment from (10, 0) to (20, 0) has only its second point
    // to be looked up at, hence the rectangle at (20, 0) expected below.
    second.firstNode = 0;
    second.flags = kSegmentMissingNode;
    RoadCache cache;
    // 0x47 is binary 1000111; keeping the low six bits drops the top one and leaves 7. The second
    // road's 0x3F has just those six bits set and comes back whole.
    cache.AddRoad(100, {{0, 0}, {10, 0}}, 0x47);
    cache.AddRoad(101, {{20, 0}, {10, 0}}, 0x3F);
    ObjectCursor c = CursorOn(route, &cache);
    ASSERT_NE(c.CurrentRoadRecord(), nullptr);
    EXPECT_EQ(c.CurrentRoadRecord()->objectId, 100);
    EXPECT_EQ(c.CurrentRecordKind(), 7);  // low 6 bits
    EXPECT_EQ(cache.asked.back(), std::make_pair(int64_t{100}, Rect{0, 0, 0, 0}));
    c.Next();
    EXPECT_EQ(c.CurrentRecordKind(), 0x3F);
    EXPECT_EQ(cache.asked.back(), std::make_pair(int64_t{101}, Rect{20, 0, 20, 0}));

    ObjectCursor withoutOwner = CursorOn(route);
    EXPECT_EQ(withoutOwner.CurrentRoadRecord(), nullptr);
    EXPECT_EQ(withoutOwner.CurrentRecordKind(), 0);
    c.Next();
    EXPECT_EQ(c.CurrentRoadRecord(), nullptr);
}

TEST(ObjectCursorTest, QueryCurrentAsksThePartUnlessTheRoadLayerIsSuspended) {
    TestRoute route(Sets{{1}, {1}});
    RoadCache cache;
    ObjectCursor c = CursorOn(route, &cache);
    c.Next();
    std::vector<std::unique_ptr<RouteSegment>> branches;
    branches.push_back(std::make_unique<EdgeSegment>());
    EXPECT_EQ(c.QueryCurrent(branches), 1);
    ASSERT_EQ(branches.size(), 1u);  // cleared, then filled
    EXPECT_EQ(branches[0]->GetEdgeId(), -101);
    EXPECT_EQ(route.PartOf(1).queries, 1);

    cache.layer.Suspend();
    // The list is emptied here too, but the part's query count stays at 1: the suspended layer is
    // noticed before the part is asked.
    EXPECT_EQ(c.QueryCurrent(branches), 0);
    EXPECT_TRUE(branches.empty());
    EXPECT_EQ(route.PartOf(1).queries, 1);

    cache.layer.Resume();
    ObjectCursor withoutOwner = CursorOn(route);
    EXPECT_EQ(withoutOwner.QueryCurrent(branches), 0);
    c.Next();
    EXPECT_EQ(c.QueryCurrent(branches), 0);  // invalid
}

TEST(ObjectCursorTest, CollectsTheCachedRoadsOfSegmentsInABox) {
    // Segments along y = 0: [0, 10], [10, 20], [20, 30] | [30, 40], [40, 50].
    TestRoute route(Sets{{3}, {2}});
    RoadCache cache;
    // These roads share one short shape, so a match can only come from the positions of the
    // segments. Id 103 is left out to give one segment without a cached road.
    for (int64_t id : {100, 101, 102, 104}) cache.AddRoad(id, {{0, 0}, {1, 0}});
    ObjectCursor c = CursorOn(route, &cache);
    // A box reaches halfWidth to both sides of x: 0.0003 with 0.00015 covers 15 to 45 and meets
    // segments 101 to 104, of which 103 is dropped for want of a road. 0.0002 with 0.00001 covers
    // 19 to 21 and meets two.
    struct Case {
        double x, halfWidth;
        std::vector<int64_t> ids;
    };
    // 100000 units per degree: 0.00025 degrees is 25 units.
    const Case cases[] = {
        {0.00025, 0.00001, {102}},
        {0.0002, 0.00001, {101, 102}},  // on the shared end point
        {0.00035, 0.00001, {}},         // segment 103's road is not cached
        {0.0003, 0.00015, {101, 102, 104}},
        {0.001, 0.0001, {}},
    };
    for (const Case& k : cases) {
        std::vector<int64_t> ids{99};
        // The cursor stays on the first segment throughout, yet roads from both groups are found:
        // the search covers the whole route, not the current place. A box that finds nothing still
        // answers 1.
        EXPECT_EQ(c.CollectRoadRecordsInRect(k.x, 0.0, k.halfWidth, 0.00001, ids), 1);
        EXPECT_EQ(ids, k.ids) << k.x;
    }
    std::vector<int64_t> ids{99};
    EXPECT_EQ(CursorOn(route).CollectRoadRecordsInRect(0.0, 0.0, 1.0, 1.0, ids), 0);
    EXPECT_TRUE(ids.empty());
}

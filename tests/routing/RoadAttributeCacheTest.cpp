/*
 * Checks a cache that looks up road records by edge id and a search box, fetching them from a map
 * layer on a miss. A fake layer supplies the roads and counts its queries, so the tests can tell a
 * kept record from a fresh read. They cover which record gives way when the cache is full, the
 * lookups that yield null, and how geometry is handed out. The last test drives the cache through
 * a route cursor instead of calling it directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mapdata/ObjectCursor.h"
#include "routing/LayerRoadAttributeCache.h"
#include "support/FakeRoadLayer.h"
#include "tests/mapdata/FakeRoute.h"

namespace {

// Roads 1..n along y = 0, road k from x = 10k to 10k + 10, edge 100 + k.
void AddRoadsAlong(FakeRoadLayer& layer, int n) {
    for (int k = 1; k <= n; ++k) {
        // The middle point lies off the axis at y = 3, and the shape check below expects all three
        // points back.
        layer.Add({.edgeId = 100 + k,
                   .category = k % 30,
                   .subtype = 7,
                   .nameId = 5000 + k,
                   .points = {{10 * k, 0}, {10 * k + 5, 3}, {10 * k + 10, 0}}});
    }
}

// A box of no size on road k's first point. Road k - 1 ends there too: At(2) is (20, 0), where
// road 1 stops, so the edge id has to pick the road.
Rect At(int k) { return {10 * k, 0, 10 * k, 0}; }

TEST(RoadAttributeCacheTest, TheLeastRecentlyUsedRecordMakesRoomAndMissesAreNotKept) {
    FakeRoadLayer layer;
    AddRoadsAlong(layer, 3);
    LayerRoadAttributeCache cache(&layer, 2);
    const RoadAttributes* a = cache.Get(101, At(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->nameId, 5001);
    EXPECT_EQ(a->subtype, 7);
    EXPECT_EQ(a->category, 1);
    EXPECT_EQ(a->objectId, 1);
    ASSERT_NE(a->shape, nullptr);
    EXPECT_EQ(a->shape->PointCount(), 3);
    ASSERT_NE(cache.Get(102, At(2)), nullptr);
    // This hit also makes 101 more recent than 102, which decides who leaves when 103 arrives.
    EXPECT_EQ(cache.Get(101, At(1)), a) << "a hit hands out the kept record";
    EXPECT_EQ(cache.HitCount(), 1);
    const int queries = layer.queries;
    ASSERT_NE(cache.Get(103, At(3)), nullptr);
    EXPECT_EQ(layer.queries, queries + 1);
    EXPECT_TRUE(cache.Holds(101));
    EXPECT_FALSE(cache.Holds(102)) << "102 was used longest ago";
    EXPECT_TRUE(cache.Holds(103));

    // Full at the usual 40: the road used longest ago goes.
    FakeRoadLayer many;
    AddRoadsAlong(many, 41);
    LayerRoadAttributeCache forty(&many);
    for (int k = 1; k <= 40; ++k) forty.Get(100 + k, At(k));
    // Edges 101 to 140 fill the cache; touching 101 again leaves 102 the oldest, so 141 pushes out
    // 102.
    forty.Get(101, At(1));
    ASSERT_NE(forty.Get(141, At(41)), nullptr);
    EXPECT_EQ(forty.Size(), 40);
    EXPECT_TRUE(forty.Holds(101));
    EXPECT_FALSE(forty.Holds(102));

    // A box beside the road finds nothing, keeps nothing, and the next
    // lookup asks again.
    LayerRoadAttributeCache roomy(&layer, 0);
    // A capacity of 0 selects the default of 40.
    EXPECT_EQ(roomy.Capacity(), 40);
    EXPECT_EQ(roomy.Get(102, Rect{500, 500, 500, 500}), nullptr);
    EXPECT_FALSE(roomy.Holds(102));
    EXPECT_NE(roomy.Get(102, At(2)), nullptr);
    EXPECT_TRUE(roomy.Holds(102));
}

TEST(RoadAttributeCacheTest, RoadsThatCannotBeReadGiveNull) {
    FakeRoadLayer layer;
    AddRoadsAlong(layer, 2);
    layer.Roads()[1].noGeometry = true;
    LayerRoadAttributeCache cache(&layer);
    // Must stay the first lookup, since the next line expects the query count still at zero.
    EXPECT_EQ(cache.Get(0, At(1)), nullptr);
    EXPECT_EQ(layer.queries, 0) << "edge 0 asks no layer";
    EXPECT_EQ(cache.Get(102, At(2)), nullptr) << "no geometry";
    EXPECT_EQ(cache.Get(999, At(1)), nullptr) << "another mescal_id in the box";
    // The failure is not remembered: the same lookup succeeds once the layer answers again.
    layer.suspended = true;
    EXPECT_EQ(cache.Get(101, At(1)), nullptr);
    layer.suspended = false;
    EXPECT_NE(cache.Get(101, At(1)), nullptr);
    LayerRoadAttributeCache noLayer(nullptr);
    EXPECT_EQ(noLayer.Get(101, At(1)), nullptr);
}

TEST(RoadAttributeCacheTest, ASegmentBecomesATwoPointLine) {
    FakeRoadLayer layer;
    // As 32 bits, -7 is 0xFFFFFFF9; widened without its sign it would become 4294967289 and match
    // no road.
    layer.Add({.edgeId = -7, .points = {{0, 0}, {4, 9}}, .asSegment = true});
    LayerRoadAttributeCache cache(&layer);
    const RoadAttributes* road = cache.Get(-7, Rect{0, 0, 0, 0});
    ASSERT_NE(road, nullptr) << "edge ids are compared sign-extended";
    ASSERT_NE(road->shape, nullptr);
    EXPECT_EQ(road->shape->Kind(), kGeometryPolyline);
    ASSERT_EQ(road->shape->PointCount(), 2);
    EXPECT_EQ(road->shape->X(1), 4);
    EXPECT_EQ(road->shape->Y(1), 9);
}

TEST(RoadAttributeCacheTest, TheRouteCursorReadsItsRoadsThroughTheCache) {
    // Segments 0 and 1 of the route are edges 100 and 101 along y = 0.
    fake_route::TestRoute route(std::vector<std::vector<int>>{{2}});
    FakeRoadLayer layer;
    layer.Add({.objectId = 40, .edgeId = 100, .category = 5, .points = {{0, 0}, {10, 0}}});
    layer.Add({.objectId = 41, .edgeId = 101, .category = 3, .points = {{10, 0}, {20, 0}}});
    LayerRoadAttributeCache cache(&layer);
    ObjectCursor cursor;
    cursor.Init(&route, &cache);
    ASSERT_NE(cursor.CurrentRoadRecord(), nullptr);
    EXPECT_EQ(cursor.CurrentRoadRecord()->objectId, 40);
    // The kind the cursor reports is the road's category, 5 for edge 100.
    EXPECT_EQ(cursor.CurrentRecordKind(), 5);
    cursor.Next();
    ASSERT_NE(cursor.CurrentRoadRecord(), nullptr);
    EXPECT_EQ(cursor.CurrentRoadRecord()->objectId, 41);
    // Repeated reads of the current record add no second entry: two roads, two records.
    EXPECT_EQ(cache.Size(), 2);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "search/CorridorSegment.h"
#include "search/PoiCorridorDetector.h"
#include "search/PoiWarningSet.h"
#include "search/RouteCorridor.h"
#include "tests/search/CorridorWorld.h"

using namespace corridor_world;

namespace {

// At the equator one unit (0.00001 degree) is about 1.113 m.
constexpr double kMetresPerUnit = 1.1131949;

constexpr int32_t kCamera = 23;
constexpr int32_t kFixed = 1;
constexpr int32_t kFuel = 5;
constexpr int32_t kPetrol = 2;

PoiWarningItem CorridorPoi(double x, double y, int32_t category = kCamera, int32_t subcategory = kFixed) {
    PoiWarningItem item;
    item.x = x;
    item.y = y;
    item.categoryId = category;
    item.subcategoryId = subcategory;
    return item;
}

std::vector<uint64_t> Ids(const WarningItemSet& items) {
    std::vector<uint64_t> ids;
    for (const PoiWarningItem& i : items) ids.push_back(i.objectId);
    return ids;
}

const PoiWarningItem* FindItem(const WarningItemSet& items, uint64_t id) {
    for (const PoiWarningItem& i : items)
        if (i.objectId == id) return &i;
    return nullptr;
}

}  // namespace

// The foot of the perpendicular counts wherever it falls on the segment, also
// for segments along a meridian or a parallel; beyond the ends the nearer end
// is taken.
TEST(CorridorSegmentTest, ProjectionIsTheNearestPointOfTheSegment) {
    struct Case {
        const char* what;
        PointD start, end, poi, foot;
    };
    const Case cases[] = {
        {"beside the middle of an east-west segment",
         {20, 52},
         {20.03, 52},
         {20.015, 52.003},
         {20.015, 52}},
        {"beside the middle of a west-going segment",
         {20.03, 52},
         {20, 52},
         {20.01, 51.99},
         {20.01, 52}},
        {"beside a north-south segment", {20, 52}, {20, 52.02}, {19.99, 52.005}, {20, 52.005}},
        {"beside a diagonal segment", {0, 0}, {2, 2}, {0, 2}, {1, 1}},
        {"beyond the start", {20, 52}, {20.03, 52}, {19.99, 52.001}, {20, 52}},
        {"beyond the end", {20, 52}, {20.03, 52}, {20.05, 51.999}, {20.03, 52}},
        {"on an end point", {20, 52}, {20.03, 52}, {20.03, 52.01}, {20.03, 52}},
        {"a segment of one point", {1, 1}, {1, 1}, {3, 4}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CorridorSegment segment;
        segment.Set(c.start, c.end);
        const PointD foot = segment.Project(c.poi.x, c.poi.y);
        EXPECT_NEAR(foot.x, c.foot.x, 1e-12);
        EXPECT_NEAR(foot.y, c.foot.y, 1e-12);
    }
}

TEST(CorridorSegmentTest, AcceptsWarnedPoisNearerThanTheCorridorDistance) {
    CorridorSegment segment;
    segment.Set({20, 52}, {20.03, 52});
    // The first entry of a subcategory counts.
    segment.SetWarned({Warned(kFuel, kPetrol, 300, 100), Warned(kCamera, kFixed, 1500, 800),
                       Warned(kCamera, kFixed, 50, 5)});
    struct Case {
        const char* what;
        PoiWarningItem poi;
        bool accepted;
        double lateral;
    };
    const Case cases[] = {
        // 0.003 degrees of latitude are 334 m.
        {"camera 334 m off the middle", CorridorPoi(20.015, 52.003), true, 334},
        {"camera 779 m off", CorridorPoi(20.015, 52.007), true, 779},
        {"camera 890 m off", CorridorPoi(20.015, 52.008), false, 890},
        {"petrol station 334 m off (corridor 100 m)", CorridorPoi(20.015, 52.003, kFuel, kPetrol), false,
         334},
        {"petrol station on the axis", CorridorPoi(20.01, 52, kFuel, kPetrol), true, 0},
        {"not warned of", CorridorPoi(20.015, 52, kCamera, 2), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PoiWarningItem item = c.poi;
        EXPECT_EQ(segment.Accept(item), c.accepted);
        EXPECT_NEAR(item.lateralDistance, c.lateral, 1);
    }
    PoiWarningItem camera = CorridorPoi(20.015, 52.003);
    ASSERT_TRUE(segment.Accept(camera));
    EXPECT_EQ(camera.threshold, 1500);
    EXPECT_NEAR(camera.projectionX, 20.015, 1e-12);
    EXPECT_EQ(camera.projectionY, 52);
}

TEST(CorridorSegmentTest, ThePoiAtTheCorridorDistanceIsRejected) {
    CorridorSegment segment;
    segment.Set({20, 52}, {20.03, 52});
    PoiWarningItem onAxis = CorridorPoi(20.01, 52);
    segment.SetWarned({Warned(kCamera, kFixed, 1000, 0)});
    EXPECT_FALSE(segment.Accept(onAxis));  // 0 m is not below 0 m
    segment.SetWarned({Warned(kCamera, kFixed, 1000, 1)});
    EXPECT_TRUE(segment.Accept(onAxis));
}

TEST(PoiWarningSetTest, ItemsAreKeptOncePerIdAndWalkedByUnsignedId) {
    PoiWarningSet set;
    const uint64_t ids[] = {0xFFFFFFFF00000001ull, 0x100000000ull, 0xFFFFFFFFull, 7};
    for (uint64_t id : ids) {
        PoiWarningItem item;
        item.objectId = id;
        item.name = "first";
        EXPECT_TRUE(set.Insert(item));
        item.name = "second";
        EXPECT_FALSE(set.Insert(item));
    }
    std::vector<uint64_t> walked;
    while (PoiWarningItem* item = set.Next()) {
        walked.push_back(item->objectId);
        EXPECT_EQ(item->name, "first");
    }
    EXPECT_EQ(walked, (std::vector<uint64_t>{7, 0xFFFFFFFF, 0x100000000, 0xFFFFFFFF00000001}));
    EXPECT_EQ(set.Seek(2)->objectId, 0x100000000u);
    EXPECT_EQ(set.Prev()->objectId, 0xFFFFFFFFu);
    EXPECT_TRUE(set.Remove(7));
    EXPECT_EQ(set.Current(), nullptr);  // a removal ends the walk
    EXPECT_FALSE(set.Remove(7));
    EXPECT_EQ(set.Size(), 3);
    EXPECT_EQ(set.Seek(3), nullptr);
}

TEST(RouteCorridorTest, AxisFollowsTheRouteFromTheVehicleUntilTheLength) {
    // A   B   C   D  (1000 units apart, east), legs A-B-C and C-D.
    WorldRoute r({{0, 0}, {1000, 0}, {2000, 0}, {3000, 0}}, {2, 1});
    RouteCorridor corridor;
    corridor.SetRoute(&r.route, &r.roads);
    struct Case {
        const char* what;
        CursorPosition position;
        double x;
        double length;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"the point reaching the length ends it", {0, 0, 0}, 0.005, 0.015, {0.005, 0.01, 0.02}},
        {"the length reached at the first point", {0, 0, 0}, 0.005, 0.005, {0.005, 0.01}},
        {"across the via point", {0, 0, 1}, 0.015, 0.01, {0.015, 0.02, 0.03}},
        {"a route shorter than the length ends at its last point",
         {0, 0, 0},
         0.005,
         1.0,
         {0.005, 0.01, 0.02, 0.03}},
        {"on the last segment", {0, 1, 0}, 0.025, 1.0, {0.025, 0.03}},
        {"no such position", {0, 2, 0}, 0.005, 1.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PointD> axis = corridor.BuildAxis(c.x, 0.0001, c.position, c.length);
        ASSERT_EQ(axis.size(), c.xs.size());
        for (size_t i = 0; i < axis.size(); ++i) EXPECT_NEAR(axis[i].x, c.xs[i], 1e-9);
        if (!axis.empty()) {
            EXPECT_EQ(axis[0].y, 0.0001);  // the vehicle itself
        }
    }
    corridor.SetRoute(nullptr, nullptr);
    EXPECT_TRUE(corridor.BuildAxis(0.005, 0, {0, 0, 0}, 1.0).empty());
}

TEST(RouteCorridorTest, BoxesHoldEachPairOfPointsGrownByTheMargin) {
    EXPECT_TRUE(RouteCorridor::BuildBoxes({}, 0.1).empty());
    EXPECT_TRUE(RouteCorridor::BuildBoxes({{1, 1}}, 0.1).empty());
    const std::vector<RectD> boxes = RouteCorridor::BuildBoxes({{2, 2}, {1, 3}, {1, 1}}, 0.5);
    EXPECT_EQ(boxes, (std::vector<RectD>{{0.5, 1.5, 2.5, 3.5}, {0.5, 0.5, 1.5, 3.5}}));
}

class PoiCorridorDetectorTest : public testing::Test {
protected:
    // Width 0.002 degrees (margin 0.004), length 0.03 degrees.
    PoiCorridorDetector detector_{0.002, 0.03};
    PoiLayer pois_;

    void SetUp() override {
        detector_.SetUserDatabase(&pois_.layer);
        detector_.SetWarnedSubcategories({Warned(kCamera, kFixed)});
    }
};

// The cone along the heading: three boxes of a third of the length each,
// widening by one step to each side per step, plus twice the width.
TEST_F(PoiCorridorDetectorTest, FreeBoxesReachTheLengthAheadAndToEachSide) {
    detector_.UpdateFree(10, 0, 0);  // east
    ASSERT_EQ(detector_.Boxes().size(), 3u);
    const RectD& far = detector_.Boxes()[2];
    EXPECT_NEAR(far.x1, 10 + 0.03 + 0.004, 1e-12);
    EXPECT_NEAR(far.y1, 0.03 + 0.004, 1e-12);
    EXPECT_NEAR(far.y0, -0.03 - 0.004, 1e-12);
    const RectD& near = detector_.Boxes()[0];
    EXPECT_NEAR(near.x0, 10 - 0.004, 1e-12);
    EXPECT_NEAR(near.y1, 0.01 + 0.004, 1e-12);
    // North: the same cone turned.
    detector_.UpdateFree(10, 0, 90);
    EXPECT_NEAR(detector_.Boxes()[2].y1, 0.034, 1e-12);
    EXPECT_NEAR(detector_.Boxes()[2].x0, 10 - 0.034, 1e-12);
    EXPECT_NEAR(detector_.Axis()[3].y, 0.03, 1e-12);
}

TEST_F(PoiCorridorDetectorTest, FreeDistancesAreFromTheVehicleAndKeptWithinTheWarningDistance) {
    detector_.SetWarnedSubcategories(
        {Warned(kCamera, kFixed, 1000, 800), Warned(kFuel, kPetrol, 300)});
    // Heading east from (0, 0): a camera 500 units ahead, one 1500 units
    // ahead (beyond its 1000 m), a petrol station 200 units ahead, an
    // unwarned POI, and a camera 1000 units to the side (beyond 800 m of
    // the axis).
    pois_.Add(1, {500, 0}, kCamera, kFixed, "Cam", "50");
    pois_.Add(2, {1500, 0}, kCamera, kFixed);
    pois_.Add(3, {200, 50}, kFuel, kPetrol, "Shell", "n/a", 4);
    pois_.Add(4, {300, 0}, kFuel, 9);
    pois_.Add(5, {1000, 1000}, kCamera, kFixed);
    detector_.UpdateFree(0, 0, 0);
    EXPECT_EQ(Ids(detector_.Results()), (std::vector<uint64_t>{3, 1}));
    const PoiWarningItem* camera = FindItem(detector_.Results(), 1);
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->distance, 500 * kMetresPerUnit, 0.5);
    EXPECT_EQ(camera->infoNumber, 50);
    EXPECT_EQ(camera->name, "Cam");
    EXPECT_EQ(camera->trafficFlag, 0);
    const PoiWarningItem* petrol = FindItem(detector_.Results(), 3);
    ASSERT_NE(petrol, nullptr);
    EXPECT_EQ(petrol->infoNumber, 0);
    EXPECT_EQ(petrol->iconId, 4);  // user POIs: the brand alone
    EXPECT_NEAR(petrol->distance, std::hypot(200, 50) * kMetresPerUnit, 0.5);
}

TEST_F(PoiCorridorDetectorTest, CollectionStopsAfterTheBoxThatBringsMoreThan49) {
    struct Case {
        int inFirstBox;
        int queries;
    };
    for (const Case& c : {Case{49, 3}, Case{50, 1}}) {
        SCOPED_TRACE(c.inFirstBox);
        pois_.layer.objects.clear();
        for (int i = 0; i < c.inFirstBox; ++i) pois_.Add(i + 1, {10 + 10 * i, 0}, kCamera, kFixed);
        const int before = pois_.layer.queries;
        detector_.UpdateFree(0, 0, 0);
        EXPECT_EQ(pois_.layer.queries - before, c.queries);
        EXPECT_EQ(int(detector_.Results().size()), c.inFirstBox);
    }
}

TEST_F(PoiCorridorDetectorTest, NothingIsFoundWhileNothingIsWarnedOf) {
    pois_.Add(1, {500, 0}, kCamera, kFixed);
    WorldRoute r({{0, 0}, {3000, 0}}, {1});
    detector_.SetWarnedSubcategories({});
    EXPECT_TRUE(detector_.IsDisabled());
    detector_.SetRoute(&r.route, &r.roads);
    detector_.UpdateOnRoute(0.001, 0, {0, 0, 0}, 0);
    EXPECT_EQ(pois_.layer.queries, 0);
    detector_.UpdateFree(0, 0, 0);
    EXPECT_TRUE(detector_.Results().empty());
}

// A camera 300 m beside the middle of a straight 2 km east-west stretch: its
// foot on the stretch is 1 km from the vehicle, so it lies 1300 m ahead.
TEST_F(PoiCorridorDetectorTest, CameraBesideTheMiddleOfAStraightStretchIsReported) {
    detector_.SetWarnedSubcategories({Warned(kCamera, kFixed, 1500, 800)});
    const int32_t twoKm = int32_t(std::lround(2000 / kMetresPerUnit));
    WorldRoute r({{0, 0}, {twoKm, 0}, {twoKm, 2000}}, {2});
    const int32_t side = int32_t(std::lround(300 / kMetresPerUnit));
    pois_.Add(1, {twoKm / 2, side}, kCamera, kFixed);
    detector_.SetRoute(&r.route, &r.roads);
    detector_.UpdateOnRoute(0, 0, {0, 0, 0}, 0);
    const PoiWarningItem* camera = FindItem(detector_.Results(), 1);
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->lateralDistance, 300, 1);
    EXPECT_NEAR(camera->distance, 1300, 2);
    EXPECT_NEAR(camera->projectionX, Deg(twoKm / 2), 1e-9);
}

// Route distance: the distance from the axis, plus the way along the axis to
// the foot. The route turns north at B; a POI beside the second stretch
// counts the first one whole.
TEST_F(PoiCorridorDetectorTest, RouteDistancesRunAlongTheAxis) {
    detector_.SetWarnedSubcategories({Warned(kCamera, kFixed, 5000, 800)});
    WorldRoute r({{0, 0}, {1000, 0}, {1000, 1000}}, {1, 1});
    pois_.Add(1, {1100, 500}, kCamera, kFixed);  // 100 units east of B-C
    pois_.Add(2, {600, -100}, kCamera, kFixed);  // 100 units south of A-B
    detector_.SetRoute(&r.route, &r.roads);
    detector_.UpdateOnRoute(Deg(200), 0, {0, 0, 0}, 0);
    ASSERT_EQ(Ids(detector_.Results()), (std::vector<uint64_t>{2, 1}));
    const double u = kMetresPerUnit;
    EXPECT_NEAR(FindItem(detector_.Results(), 2)->distance, (100 + 400) * u, 1);
    EXPECT_NEAR(FindItem(detector_.Results(), 1)->distance, (100 + 800 + 500) * u, 1);
}

// A POI inside the corner of two stretches is found in both boxes and kept by
// the stretch whose axis is nearer.
TEST_F(PoiCorridorDetectorTest, PoiOfTwoStretchesIsReportedOnceFromTheNearerOne) {
    detector_.SetWarnedSubcategories({Warned(kCamera, kFixed, 5000, 800)});
    WorldRoute r({{0, 0}, {1000, 0}, {1000, 1000}}, {2});
    pois_.Add(1, {950, 100}, kCamera, kFixed);   // 100 units from A-B, 50 from B-C
    pois_.Add(2, {600, -100}, kCamera, kFixed);  // 100 units from A-B, 412 from B
    detector_.SetRoute(&r.route, &r.roads);
    detector_.UpdateOnRoute(Deg(100), 0, {0, 0, 0}, 0);
    ASSERT_EQ(detector_.Results().size(), 2u);
    const PoiWarningItem* corner = FindItem(detector_.Results(), 1);
    ASSERT_NE(corner, nullptr);
    EXPECT_NEAR(corner->projectionX, Deg(1000), 1e-12);  // on B-C
    EXPECT_NEAR(corner->lateralDistance, 50 * kMetresPerUnit, 0.5);
    const PoiWarningItem* south = FindItem(detector_.Results(), 2);
    ASSERT_NE(south, nullptr);
    EXPECT_NEAR(south->projectionX, Deg(600), 1e-12);  // on A-B
    EXPECT_NEAR(south->lateralDistance, 100 * kMetresPerUnit, 0.5);
}

// Each stretch is queried once while it stays in the corridor; the stretches
// the vehicle has passed leave the cache.
TEST_F(PoiCorridorDetectorTest, StretchesAreQueriedOnceAndDroppedBehindTheVehicle) {
    // Seven stretches of 1000 units east; the corridor reaches 0.03 degrees
    // (three stretches ahead).
    std::vector<Units> points;
    for (int32_t i = 0; i <= 7; ++i) points.push_back({1000 * i, 0});
    WorldRoute r(points, {4, 3});
    detector_.SetRoute(&r.route, &r.roads);
    struct Step {
        CursorPosition position;
        int32_t x;
        int queries;
        int cached;
    };
    const Step steps[] = {
        {{0, 0, 0}, 500, 4, 4},  // 500-1000, then three to 4000 (the length reached)
        {{0, 0, 0}, 800, 0, 4},
        {{0, 0, 1}, 1200, 1, 4},  // 1200-2000 ... 4000-5000: one new, 0-1000 dropped
        {{0, 1, 0}, 4100, 2, 3},  // 4100-5000 ... 7000 (the end)
        {{0, 1, 2}, 6500, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        const int before = pois_.layer.queries;
        detector_.UpdateOnRoute(Deg(s.x), 0, s.position, 0);
        EXPECT_EQ(pois_.layer.queries - before, s.queries);
        EXPECT_EQ(detector_.Cache().Size(), s.cached);
    }
    // A navigator event empties the cache.
    detector_.Reset();
    EXPECT_EQ(detector_.Cache().Size(), 0);
}

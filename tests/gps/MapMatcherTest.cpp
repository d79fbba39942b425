// Map matching on small road layers. The roads lie around 7.42 E, 43.73 N
// in map units (100000 per degree): there a unit is 1.11 m north-south and
// 0.80 m east-west.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gps/MapMatcher.h"
#include "mapdata/Geodesic.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapdata/FakeRoute.h"

namespace {

// Samples are in millionths of a degree and road points in units of 100000 per degree, so 10
// millionths make one unit: a sample at kLon + 100 lies 10 units east of kLon.
constexpr int32_t kLon = 7420000;  // millionths of kX
constexpr int32_t kLat = 43730000;

// A straight road from (x0, y0) to (x1, y1) in units; one-way when the
// "kierunek" column holds 1.
fake::Object Road(int64_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool oneWay = false,
                  int32_t kind = 1) {
    fake::Object o;
    o.id = id;
    o.kind = kind;
    o.shape = kGeometryPolyline;
    o.points = {x0, y0, x1, y1};
    // Slot 0 stands for "kierunek", the first column the fixture declares for its layer; the two
    // places have to agree.
    o.ints[0] = oneWay ? 1 : 0;
    return o;
}

class MatcherTest : public ::testing::Test {
protected:
    MatcherTest() {
        // The layer is still empty when the map is handed to the matcher. Each test adds its roads
        // through this pointer afterwards, so they have to be read at Feed time, not in SetMap.
        roads_ = new fake::Layer({"kierunek"});
        map_ = fake::MakeMap(kWorld, {{"drogi_wszystkie", roads_}});
        matcher_.SetMap(map_.get());
    }

    MatcherSample Feed(int32_t lon, int32_t lat, int32_t course, int32_t speed = 30) {
        return matcher_.Feed({lon, lat, course, speed, 0});
    }

    fake::Layer* roads_;
    std::unique_ptr<MapLayerSet> map_;
    MapMatcher matcher_;
};

TEST(MatchScore, WeighsDistanceAndHeadingInSinglePrecision) {
    struct Case {
        int32_t d, angle;
        bool onRoute;
        int32_t score;
    };
    // The rows fit 700 * (1 - d / 100), not below 0, plus 300 * (1 - angle / 180), plus 100 on the
    // route, with the fraction cut off. For 10 m and 20 deg that is 630 + 266.67 = 896, for 50 m
    // and 45 deg 350 + 225 = 575.
    const Case cases[] = {
        {0, 0, false, 1000},  {0, 0, true, 1100},    {10, 20, false, 896}, {50, 45, false, 575},
        {150, 0, false, 300}, {150, 180, true, 100}, {100, 180, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d << " m, " << c.angle << " deg");
        EXPECT_EQ(c.score, MatchScore(c.d, c.angle, c.onRoute));
    }
}

TEST(PositionPredictor, MovesFromFifteenKilometresAnHourByLatencyAndFourHundredMs) {
    PositionPredictor predictor;
    MatcherSample slow{kLon, kLat, 0, 14, 0};
    predictor.Predict(slow);
    EXPECT_EQ((MatcherSample{kLon, kLat, 0, 14, 0}), slow) << "3.9 m/s is not moved";

    struct Case {
        const char* name;
        int32_t course;
        int32_t latency;
        double metres;
    };
    // The latency packs two times in milliseconds: the age of the fix from bit 12 up, and the
    // display delay in the low 12 bits, which hold at most 4095. Both add to the fixed 400 ms, so
    // the second row covers 600 + 1000 + 400 = 2000 ms, about 8.3 m at 4.17 m/s.
    const Case cases[] = {
        {"north, no latency: 0.4 s at 4.17 m/s", 0, 0, 0.4 * 15 / 3.6},
        {"east, 600 ms old fix and 1000 ms display delay", 90, (600 << 12) | 1000, 2.0 * 15 / 3.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherSample s{kLon, kLat, c.course, 15, c.latency};
        predictor.Predict(s);
        const double moved =
            HaversineDistance(kLon * 1e-6, kLat * 1e-6, s.longitude * 1e-6, s.latitude * 1e-6);
        // A predicted position is rounded to whole millionths of a degree, up to 0.11 m each, so
        // the distance cannot match exactly.
        EXPECT_NEAR(c.metres, moved, 0.15);
        // The distance says nothing about the direction, so the moved axis must also grow while
        // the other stays in place.
        if (c.course == 0) {
            EXPECT_NEAR(kLon, s.longitude, 1);
            EXPECT_GT(s.latitude, kLat);
        } else {
            EXPECT_GT(s.longitude, kLon);
            EXPECT_NEAR(kLat, s.latitude, 1);
        }
    }
}

TEST_F(MatcherTest, APositionIsSnappedOntoTheRoadAndTakesItsDirection) {
    // A two-way road digitised northwards through the position; the vehicle
    // 10 units (8 m) east of it.
    roads_->Add(Road(7, kPx, kPy - 1000, kPx, kPy + 1000));
    struct Case {
        const char* name;
        int32_t course;
        int32_t outCourse;
        int32_t direction;
    };
    // A two-way road offers both of its directions and the one nearer to the course wins: 10 deg
    // is 10 from north and 170 from south, so the course becomes 0. Direction 1 means along the
    // order of the road's points, -1 against it.
    for (const Case& c : {Case{"northwards", 10, 0, 1}, Case{"southwards", 180, 180, -1}}) {
        SCOPED_TRACE(c.name);
        const MatcherSample out = Feed(kLon + 100, kLat, c.course);
        EXPECT_NEAR(kLon, out.longitude, 1);
        EXPECT_NEAR(kLat, out.latitude, 1);
        EXPECT_EQ(c.outCourse, out.course);
        EXPECT_EQ(30, out.speedKmh);
        const MatchedRoad& road = matcher_.GetMatchedRoad();
        EXPECT_EQ(7, road.Id());
        EXPECT_EQ(c.direction, road.direction);
        // 1000 units of 1.11 m from the road's start.
        EXPECT_NEAR(1112, road.distanceAlongM, 2);
    }
}

TEST_F(MatcherTest, AOneWayRoadAgainstTheCourseLosesToATwoWayRoadFartherAway) {
    // One-way northwards at the position; a two-way road 20 units (16 m) east.
    roads_->Add(Road(1, kPx, kPy - 1000, kPx, kPy + 1000, true));
    roads_->Add(Road(2, kPx + 20, kPy - 1000, kPx + 20, kPy + 1000));
    Feed(kLon, kLat, 180);
    EXPECT_EQ(2, matcher_.GetMatchedRoad().Id())
        << "the one-way road scores 700 (heading term 0), the other about 580 + 300";

    // Without respect for one-way roads the near one fits both ways.
    MatcherSettings s = matcher_.GetSettings();
    // Both roads now get the full heading term and the distance decides: 700 + 300 = 1000 for road
    // 1 against 588 + 300 = 888 for road 2 at 16 m.
    s.respectOneWay = false;
    matcher_.ApplySettings(s);
    Feed(kLon, kLat, 180);
    EXPECT_EQ(1, matcher_.GetMatchedRoad().Id());
    EXPECT_EQ(-1, matcher_.GetMatchedRoad().direction);

    // Alone, the one-way road is still matched, against its direction, and
    // the course becomes the road's own.
    s.respectOneWay = true;
    matcher_.ApplySettings(s);
    roads_->objects.pop_back();
    // A road once found stays a candidate for two more searches, even when it has left the layer.
    // Setting the map again drops it at once; otherwise road 2 would still win here.
    matcher_.SetMap(map_.get());
    const MatcherSample out = Feed(kLon, kLat, 180);
    EXPECT_EQ(1, matcher_.GetMatchedRoad().Id());
    EXPECT_EQ(-1, matcher_.GetMatchedRoad().direction);
    // Unlike on a two-way road, the course is not turned round for direction -1: the vehicle heads
    // 180, but the result is the road's 0.
    EXPECT_EQ(0, out.course);
}

TEST_F(MatcherTest, EqualScoresGoToTheLowerRoadIdAndTheRouteBreaksTheTie) {
    // Two parallel two-way roads 10 units west and east of the position.
    roads_->Add(Road(20, kPx + 10, kPy - 1000, kPx + 10, kPy + 1000));
    // Both roads score 644 + 300 = 944 at 8 m. The lower id is added last, so its win cannot come
    // from the order in the layer.
    roads_->Add(Road(10, kPx - 10, kPy - 1000, kPx - 10, kPy + 1000));
    Feed(kLon, kLat, 0);
    EXPECT_EQ(10, matcher_.GetMatchedRoad().Id());

    // Road 20 on the route.
    fake_route::TestRoute route;
    auto part = std::make_unique<fake_route::Part>();
    auto leg = std::make_unique<GraphRouteLeg>();
    EdgeSegment segment;
    segment.firstX = kPx + 10;
    segment.firstY = kPy - 1000;
    segment.secondX = kPx + 10;
    segment.secondY = kPy + 1000;
    // This id ties the route's segment to road 20 of the layer, which then scores 944 + 100 =
    // 1044.
    segment.edgeId = 20;
    leg->Segments().push_back(std::move(segment));
    leg->UpdateTotals();
    part->AddLeg(std::move(leg), false);
    route.AddPart(std::move(part));
    fake_route::RoadCache cache;
    cache.AddRoad(20, {{kPx + 10, kPy - 1000}, {kPx + 10, kPy + 1000}});
    matcher_.SetRoute({&route, &cache, kRouteVehicleCar, 0});
    Feed(kLon, kLat, 0);
    EXPECT_EQ(20, matcher_.GetMatchedRoad().Id());
    EXPECT_TRUE(matcher_.Roads().RouteRoads().Contains(20));

    // An off-road route gives no bonus.
    matcher_.SetRoute({&route, &cache, kRouteVehicleCar, kRouteTypeOffRoad});
    Feed(kLon, kLat, 0);
    // Without the bonus both roads are back at 944 and the lower id decides again.
    EXPECT_EQ(10, matcher_.GetMatchedRoad().Id());
}

TEST_F(MatcherTest, BeyondOneHundredMetresOnlyTheHeadingCounts) {
    // 150 m east: 187 units of 0.80 m.
    roads_->Add(Road(5, kPx + 187, kPy - 1000, kPx + 187, kPy + 1000));
    const MatcherSample in{kLon, kLat, 0, 30, 0};
    EXPECT_EQ(in, matcher_.Feed(in)) << "outside the radius of 100 m";
    MatcherSettings s = matcher_.GetSettings();
    // The wider radius lets the road in as a candidate. At 150 m its distance term is 0, but the
    // 300 for the heading is enough for a match.
    s.snapDistanceM = 199;
    matcher_.ApplySettings(s);
    const MatcherSample out = matcher_.Feed(in);
    EXPECT_EQ(5, matcher_.GetMatchedRoad().Id());
    // 187 units are 1870 millionths, so only a position moved onto the road passes this limit.
    EXPECT_GT(out.longitude, kLon + 1800);
}

TEST_F(MatcherTest, SnapDistanceOutsideTheRangeIsIgnoredAndZeroMatchesOnlyOnTheRoad) {
    roads_->Add(Road(3, kPx + 10, kPy - 1000, kPx + 10, kPy + 1000));
    MatcherSettings s = matcher_.GetSettings();
    s.snapDistanceM = 250;
    matcher_.ApplySettings(s);
    // A refused value leaves the earlier radius of 100 in force; it is not cut down to the nearest
    // allowed one.
    EXPECT_EQ(100, matcher_.Roads().Radius());
    s.snapDistanceM = 0;
    matcher_.ApplySettings(s);
    EXPECT_EQ(0, matcher_.Roads().Radius());
    Feed(kLon, kLat, 0);
    EXPECT_EQ(0, matcher_.GetMatchedRoad().Id());
    // 100 millionths are the 10 units to the road, so the distance is exactly 0 and fits even a
    // radius of 0.
    Feed(kLon + 100, kLat, 0);
    EXPECT_EQ(3, matcher_.GetMatchedRoad().Id());
}

TEST_F(MatcherTest, WithTheSimulationsFiveMetresFartherPositionsPassUnchanged) {
    roads_->Add(Road(4, kPx + 10, kPy - 1000, kPx + 10, kPy + 1000));  // 8 m away
    MatcherSettings s = matcher_.GetSettings();
    s.snapDistanceM = 5;
    // With prediction off, a sample that matches no road has to come out equal in all its fields.
    s.predict = false;
    matcher_.ApplySettings(s);
    const MatcherSample in{kLon, kLat, 45, 50, 0};
    EXPECT_EQ(in, matcher_.Feed(in));
    EXPECT_EQ(MatchedRoad(), matcher_.GetMatchedRoad());
    // 60 millionths are 6 of the 10 units to the road; the 4 left, at 0.80 m each, are inside the
    // 5 m.
    const MatcherSample near{kLon + 60, kLat, 45, 50, 0};  // 3.2 m away
    EXPECT_NE(near, matcher_.Feed(near));
}

TEST_F(MatcherTest, ARoadStaysACandidateForTwoSearchesAfterItWasLastFound) {
    roads_->Add(Road(9, kPx, kPy - 1000, kPx, kPy + 1000));
    Feed(kLon, kLat, 0);
    const int queries = roads_->queries;
    roads_->objects.clear();
    for (int search = 1; search <= 3; ++search) {
        SCOPED_TRACE(search);
        Feed(kLon, kLat, 0);
        // The layer is empty by now, so the road can only come from the finder's own candidates:
        // kept after searches 1 and 2, gone after the third.
        EXPECT_EQ(search < 3, matcher_.Roads().Finder().Candidates().count(9) == 1);
    }
    // Each Feed queried the layer once, so the three rounds above really were three searches.
    EXPECT_EQ(queries + 3, roads_->queries);
}

TEST_F(MatcherTest, CarRoutesLeaveRoadKindsNineteenToTwentyOneOut) {
    roads_->Add(Road(11, kPx, kPy - 1000, kPx, kPy + 1000, false, 20));
    fake_route::TestRoute route;
    fake_route::RoadCache cache;
    for (int32_t vehicle : {kRouteVehicleCar, kRouteVehiclePedestrian}) {
        SCOPED_TRACE(vehicle);
        // Candidates outlive a search, so each round starts from a newly set map and its result
        // depends on that round's vehicle alone.
        matcher_.SetMap(map_.get());
        matcher_.SetRoute({&route, &cache, vehicle, 0});
        Feed(kLon, kLat, 0);
        EXPECT_EQ(vehicle == kRouteVehicleCar ? 0 : 11, matcher_.GetMatchedRoad().Id());
    }
}

TEST(MapMatcher, WithoutAMapSamplesPassUnchanged) {
    MapMatcher matcher;
    MatcherSettings s = matcher.GetSettings();
    s.predict = false;
    matcher.ApplySettings(s);
    const MatcherSample in{kLon, kLat, 33, 50, 7};
    EXPECT_EQ(in, matcher.Feed(in));
    // The sample is recorded as both last input and last output even though no road search was
    // possible.
    EXPECT_EQ(in, matcher.LastInput());
    EXPECT_EQ(in, matcher.LastOutput());
}

}  // namespace

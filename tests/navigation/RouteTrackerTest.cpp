// The tracker over a small road network: the vehicle located segment by
// segment, the distances and times to the manoeuvre, the via point and the
// destination, the nearest-road check and the progress reset.
//
//   a ---- b ---- c ---- f
//                 |
//                 d ---- e        (d lies 1000 units north of c)

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "navigation/RouteTracker.h"
#include "tests/navigation/GuidanceWorld.h"

namespace {

constexpr GuidanceValues kValues{100, 100, 30, 50};
// Metres of 1000 units on the equator, as the world measures segments.
constexpr int32_t kLegM = 1113;

// A straight street going east in `world`: `blocks` roads of `units` map
// units each between nodes s0, s1, ...; its node names in travel order.
std::vector<std::string> Street(GuidanceWorld& world, int blocks, int32_t units) {
    std::vector<std::string> street;
    for (int i = 0; i <= blocks; ++i) {
        street.push_back("s" + std::to_string(i));
        world.Node(street.back(), units * i, 0);
        if (i > 0) world.Road(street[size_t(i) - 1], street.back());
    }
    return street;
}

class RouteTrackerTest : public ::testing::Test {
protected:
    RouteTrackerTest() {
        world_.Node("a", 0, 0);
        world_.Node("b", 1000, 0);
        world_.Node("c", 2000, 0);
        world_.Node("f", 3000, 0);
        world_.Node("d", 2000, 1000);
        world_.Node("e", 3000, 1000);
        world_.Road("a", "b");
        world_.Road("b", "c");
        world_.Road("c", "f");
        world_.Road("c", "d");
        world_.Road("d", "e");
    }
    std::unique_ptr<RouteTracker> Track(const std::vector<std::vector<std::string>>& legs,
                                        TrackedRouteKind kind = {}) {
        route_ = world_.MakeRoute(legs);
        auto t = std::make_unique<RouteTracker>(*route_, &world_.layer, kValues, kind);
        t->ResetProgress(progress_);
        return t;
    }
    // Drives to (x, y) map units heading east.
    int32_t At(RouteTracker& t, int32_t x, int32_t y, int32_t heading = 0) {
        return t.Update(x / 100000.0, y / 100000.0, heading, progress_);
    }

    GuidanceWorld world_;
    std::unique_ptr<Route> route_;
    RouteProgress progress_;
};

TEST_F(RouteTrackerTest, DistancesFallAsTheVehicleDrivesAndTheManoeuvresMoveOn) {
    auto t = Track({{"a", "b", "c", "d", "e"}});
    EXPECT_EQ(progress_.destinationM, route_->GetLength());
    ASSERT_EQ(progress_.nextValid, 1);
    EXPECT_EQ(progress_.next.code, -100) << "left at c";
    EXPECT_EQ(progress_.mode, 1);

    struct Step {
        int32_t x, y;
        int32_t segment;
        int32_t code;
        int32_t toManeuverM;  // about
    };
    const Step steps[] = {
        {100, 5, 0, -100, 2 * kLegM - 111},  {600, 0, 0, -100, 2 * kLegM - 668},
        {1500, 0, 1, -100, kLegM - 557},     {1990, 0, 1, -100, 11},
        {2000, 400, 2, 18, 2 * kLegM - 445}, {2500, 1000, 3, 18, kLegM - 557},
    };
    int32_t lastDestination = progress_.destinationM + 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        At(*t, s.x, s.y);
        EXPECT_EQ(progress_.position.segment, s.segment);
        ASSERT_EQ(progress_.nextValid, 1);
        EXPECT_EQ(progress_.next.code, s.code);
        EXPECT_NEAR(progress_.next.distanceM, s.toManeuverM, 3);
        EXPECT_LT(progress_.destinationM, lastDestination);
        lastDestination = progress_.destinationM;
        EXPECT_EQ(progress_.viaPointM, progress_.destinationM) << "no via point";
        double lon = 0;
        double lat = 0;
        EXPECT_LE(t->GetRouteDistance(lon, lat), 6);
    }
    EXPECT_EQ(progress_.next.distanceM, progress_.destinationM) << "arrival is the destination";
    EXPECT_EQ(progress_.next.timeS, progress_.destinationS);
}

TEST_F(RouteTrackerTest, ViaPointSumsAndLegsAhead) {
    auto t = Track({{"a", "b"}, {"b", "c", "d"}, {"d", "e"}});
    EXPECT_EQ(t->LegsAhead(progress_), 2);
    At(*t, 500, 0);
    EXPECT_NEAR(progress_.viaPointM, kLegM - 557, 3);
    EXPECT_NEAR(progress_.destinationM, 4 * kLegM - 557, 4);
    EXPECT_GT(progress_.viaPointS, 0);
    EXPECT_LT(progress_.viaPointS, progress_.destinationS);
    // Moving on inside the same manoeuvre keeps the sums consistent.
    At(*t, 800, 0);
    EXPECT_NEAR(progress_.viaPointM, 223, 3);
    EXPECT_NEAR(progress_.destinationM, 3 * kLegM + 223, 4);

    At(*t, 1500, 0);
    At(*t, 2000, 300);
    EXPECT_EQ(progress_.position.leg, 1);
    EXPECT_NEAR(progress_.viaPointM, kLegM - 334, 3);
    EXPECT_NEAR(progress_.destinationM, 2 * kLegM - 334, 4);
    EXPECT_EQ(t->LegsAhead(progress_), 1);
}

TEST_F(RouteTrackerTest, SegmentChoiceAtANode) {
    struct Case {
        const char* name;
        int32_t x;
        int32_t segment;
    };
    // At b both segments are 0 m away: the next one wins only because b,
    // the end of the first, is within 10 m. 4 units (4.5 m) before b the
    // first stays, being nearer; past b the second is nearer.
    const Case cases[] = {{"at b", 1000, 1}, {"4 units before b", 996, 0}, {"past b", 1010, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Track({{"a", "b", "c", "f"}});
        At(*t, 500, 0);
        At(*t, c.x, 0);
        EXPECT_EQ(progress_.position.segment, c.segment);
    }
}

TEST_F(RouteTrackerTest, FixedSpeedsForPedestriansAndVehicleFive) {
    struct Case {
        int32_t vehicle;
        int32_t kmh;
    };
    for (const Case& c : {Case{0, 6}, Case{5, 200}, Case{1, 0}}) {
        SCOPED_TRACE(c.vehicle);
        auto t = Track({{"a", "b", "c"}}, {c.vehicle, 1});
        const int32_t length = route_->GetLength();
        if (c.kmh == 0) {
            EXPECT_EQ(progress_.destinationS, route_->GetTime());
        } else {
            EXPECT_EQ(progress_.destinationS, length * 36 / (c.kmh * 10));
        }
        At(*t, 1000, 0);
        if (c.kmh != 0) {
            EXPECT_NEAR(progress_.destinationS, progress_.destinationM * 36 / (c.kmh * 10), 1);
        }
    }
}

TEST_F(RouteTrackerTest, ResetRequestStartsOverFromTheRouteStart) {
    auto t = Track({{"a", "b", "c", "d", "e"}});
    At(*t, 1500, 0);
    At(*t, 2000, 500);
    ASSERT_EQ(progress_.next.code, 18);
    progress_.Reset();
    At(*t, 100, 0);
    EXPECT_EQ(progress_.resetRequest, 0);
    EXPECT_EQ(progress_.position.segment, 0);
    EXPECT_EQ(progress_.next.code, -100);
    EXPECT_EQ(progress_.second.code, 18);
    EXPECT_NEAR(progress_.destinationM, route_->GetLength() - 111, 3);
}

TEST_F(RouteTrackerTest, NearestRoadCheck) {
    struct Case {
        const char* name;
        int32_t category;  // of the route's roads
        int32_t vehicle;
        int stubs;  // short roads just beside the vehicle
        int32_t stubCategory;
        int32_t expected;
    };
    const Case cases[] = {
        {"one road 11 m away", 6, 1, 0, 6, 11},
        {"a car beside a category 20 road", 20, 1, 0, 6, 200},
        {"a pedestrian beside it", 20, 0, 0, 6, 11},
        {"many roads near", 6, 1, 3, 6, 24},
        {"many roads, the nearest closed to cars", 6, 1, 3, 21, 200},
        {"many roads, the nearest closed to cars, a pedestrian", 6, 0, 3, 21, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuidanceWorld w;
        w.Node("a", 0, 0);
        w.Node("b", 1000, 0);
        w.Node("c", 2000, 0);
        w.Road("a", "b", {.category = c.category});
        w.Road("b", "c", {.category = c.category});
        for (int i = 0; i < c.stubs; ++i) {
            const std::string n = "s" + std::to_string(i);
            w.Node(n + "0", 495 + 3 * i, 12);
            w.Node(n + "1", 499 + 3 * i, 12);
            w.Road(n + "0", n + "1", {.category = c.stubCategory});
        }
        auto route = w.MakeRoute({{"a", "b", "c"}});
        RouteTracker t(*route, &w.layer, kValues, {c.vehicle, 1});
        RouteProgress p;
        t.Update(0.005, 0.0001, 0, p);
        double lon = 0;
        double lat = 0;
        EXPECT_EQ(t.GetRoadDistance(lon, lat), c.expected);
        EXPECT_DOUBLE_EQ(lon, 0.005);
    }
}

TEST_F(RouteTrackerTest, TheBearingPointsTowardsTheEndOfTheManoeuvreLeg) {
    auto t = Track({{"a", "b", "c", "d"}});
    At(*t, 1500, 0, 0);  // heading east, leg ends at d to the north-east
    EXPECT_GT(progress_.bearing, 270);
    EXPECT_LT(progress_.bearing, 360);
    At(*t, 1600, 0, 68);  // heading for d
    EXPECT_LT(std::min(progress_.bearing, 360 - progress_.bearing), 5);
}

TEST_F(RouteTrackerTest, APointAlongTheRouteFollowsItsRoadsAndStopsAtTheNextManoeuvre) {
    // From the vehicle at (500, 0), heading east towards the left turn at c
    // (2000, 0), 1000 units = 1113 m.
    struct Case {
        const char* name;
        int32_t metres;
        int32_t x;  // about, map units
        int32_t heading;
    };
    const Case cases[] = {
        {"where the vehicle is", 0, 500, 0},
        {"on the same road", 300, 500 + 300 * 1000 / kLegM, 0},
        {"onto the next road", 1000, 500 + 1000 * 1000 / kLegM, 0},
        {"not past the turn at c", 5000, 2000, 0},
    };
    auto t = Track({{"a", "b", "c", "d", "e"}});
    At(*t, 500, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double lon = 0;
        double lat = 0;
        int32_t heading = -1;
        ASSERT_TRUE(t->PointAlong(progress_, c.metres, lon, lat, heading));
        EXPECT_NEAR(lon * 100000, c.x, 2);
        EXPECT_NEAR(lat * 100000, 0, 1);
        EXPECT_EQ(heading, c.heading);
    }
    RouteProgress fresh;
    double lon = 0;
    double lat = 0;
    int32_t heading = 0;
    EXPECT_FALSE(t->PointAlong(fresh, 100, lon, lat, heading)) << "not placed yet";
}

TEST_F(RouteTrackerTest, ARelocationFindsTheVehicleFarAlongTheRouteOrBackOnIt) {
    // A street of twelve blocks of 100 units (111 m) going east: after a
    // tunnel the vehicle comes out seven blocks on, beyond the two or three
    // segments the tracker looks ahead; or it had been carried too far and
    // is three blocks back.
    struct Case {
        const char* name;
        int32_t fromX;
        int32_t toX;
        int32_t segment;
    };
    const Case cases[] = {
        {"far ahead", 150, 850, 8},
        {"behind", 850, 550, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuidanceWorld w;
        const std::vector<std::string> street = Street(w, 12, 100);
        for (bool relocate : {false, true}) {
            SCOPED_TRACE(relocate ? "relocated" : "as usual");
            auto route = w.MakeRoute({street});
            RouteTracker t(*route, &w.layer, kValues, {});
            RouteProgress p;
            t.ResetProgress(p);
            for (int32_t x = 50; x <= c.fromX; x += 50) t.Update(x / 100000.0, 0, 0, p);
            if (relocate) t.Relocate();
            t.Update(c.toX / 100000.0, 0, 0, p);
            double lon = 0;
            double lat = 0;
            if (relocate) {
                EXPECT_EQ(p.position.segment, c.segment);
                EXPECT_LT(t.GetRouteDistance(lon, lat), 2);
            } else {
                EXPECT_GT(t.GetRouteDistance(lon, lat), 100) << "only just ahead is looked at";
            }
        }
    }
}

TEST_F(RouteTrackerTest, ManyShortSegmentsTakeTheirRoadsTimeNotTheirTruncatedSeconds) {
    // Twenty blocks of 9 units (10 m) each: every segment stores 0 s, while
    // 200 m at the road's speed take some 14 s at 50 km/h.
    GuidanceWorld w;
    const std::vector<std::string> street = Street(w, 20, 9);
    auto route = w.MakeRoute({street});
    const RouteLeg* leg = route->PartAt(0)->LegAt(0);
    const int32_t kmh = leg->GetSegment(0)->GetSpeed();
    ASSERT_GT(kmh, 0);
    const double roadS = route->GetLength() * 3.6 / kmh;
    ASSERT_LT(route->GetTime(), roadS / 2) << "the stored seconds are truncated";
    RouteTracker t(*route, &w.layer, kValues, {});
    RouteProgress p;
    t.ResetProgress(p);
    EXPECT_NEAR(p.destinationS, roadS, 1);
    for (int32_t x = 5; x <= 90; x += 5) t.Update(x / 100000.0, 0, 0, p);  // half way
    EXPECT_NEAR(p.destinationS, roadS / 2, 1);
}

TEST_F(RouteTrackerTest, ManyLongRoadsAroundTheVehicleLeaveTheRoadDistanceAt200) {
    // Diagonal roads longer than every box: four or more hits at every
    // radius, none with its x- or y-extent inside the box. Shortening one
    // of them brings it inside the 50 m box.
    for (bool shortOne : {false, true}) {
        SCOPED_TRACE(shortOne ? "one short road" : "all long");
        GuidanceWorld w;
        w.Node("a", 0, 0);
        w.Node("b", 1000, 1000);
        w.Road("a", "b");
        for (int i = 1; i <= 3; ++i) {
            const std::string n = "p" + std::to_string(i);
            const int32_t from = shortOne && i == 3 ? 480 : 0;
            const int32_t to = shortOne && i == 3 ? 500 : 1000;
            w.Node(n + "0", from, from + 4 * i);
            w.Node(n + "1", to, to + 4 * i);
            w.Road(n + "0", n + "1");
        }
        auto route = w.MakeRoute({{"a", "b"}});
        RouteTracker t(*route, &w.layer, kValues, {});
        RouteProgress p;
        t.Update(0.005, 0.005, 0, p);
        double lon = 0;
        double lat = 0;
        EXPECT_EQ(t.GetRoadDistance(lon, lat), shortOne ? 49 : 200);
    }
}

}  // namespace

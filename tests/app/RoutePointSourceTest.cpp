#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/RoutePointSource.h"
#include "tests/mapdata/FakeRoute.h"

using namespace fake_route;

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// A route of one leg whose segments carry the given shapes (in map units,
// 100000 per degree); an empty shape gives a segment without geometry.
struct ShapedRoute {
    TestRoute route;
    RoadCache cache;

    explicit ShapedRoute(const std::vector<Points>& shapes)
        : route(std::vector<std::vector<int>>{{int(shapes.size())}}) {
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (shapes[i].empty()) continue;
            auto line = std::make_unique<PolylineGeometry>();
            for (auto [x, y] : shapes[i]) line->AppendPoint(x, y);
            route.At(0, 0, int32_t(i)).SetGeometry(std::move(line));
        }
    }
};

// Every point the source yields, in millionths of a degree.
Points Drain(PointSource& source, int limit = 100) {
    Points out;
    while (int(out.size()) < limit && source.Next()) {
        int32_t x = 0, y = 0;
        source.GetPoint(x, y);
        out.emplace_back(x, y);
    }
    return out;
}

}  // namespace

TEST(RoutePointSourceTest, FollowingObjectsSkipTheirFirstPoint) {
    ShapedRoute r({{{1, 1}, {2, 1}, {3, 1}}, {{3, 1}, {4, 2}, {5, 3}, {6, 4}}});
    RoutePointSource source(new CriticalSection);
    source.Walker().SetSource(&r.route, &r.cache);
    EXPECT_EQ(Drain(source), (Points{{10, 10}, {20, 10}, {30, 10}, {40, 20}, {50, 30}, {60, 40}}));
    EXPECT_FALSE(source.Next());  // and it stays at the end
    EXPECT_FALSE(source.IsStarted());
}

TEST(RoutePointSourceTest, NoPointsWithoutARoute) {
    RoutePointSource source(new CriticalSection);
    EXPECT_FALSE(source.Next());
    ShapedRoute r({{{1, 1}, {2, 2}}});
    source.Walker().SetSource(&r.route, nullptr);  // both are needed
    EXPECT_FALSE(source.Next());
    source.Walker().SetSource(&r.route, &r.cache);
    EXPECT_EQ(Drain(source).size(), 2u);
    source.Walker().SetSource(nullptr, nullptr);  // the simulation stops
    EXPECT_FALSE(source.Next());
}

TEST(RoutePointSourceTest, PointsAreMillionthsTruncatedTowardZero) {
    // 785 units are 0.00785 degrees, which times a million is just below 7850.
    ShapedRoute r({{{2101158, 785}, {-785, -2101158}}});
    RoutePointWalker walker;
    walker.SetSource(&r.route, &r.cache);
    ASSERT_TRUE(walker.Next());
    int32_t x = 0, y = 0;
    walker.GetPoint(x, y);
    EXPECT_EQ(x, 21011580);
    EXPECT_EQ(y, 7849);
    double dx = 0, dy = 0;
    walker.GetPointDegrees(dx, dy);
    EXPECT_DOUBLE_EQ(dx, 21.01158);
    ASSERT_TRUE(walker.Next());
    walker.GetPoint(x, y);
    EXPECT_EQ(x, -7849);
    EXPECT_EQ(y, -21011580);
}

TEST(RoutePointSourceTest, SeekNearestSegmentContinuesAfterTheSegmentStart) {
    // 100000 units per degree; points given in degrees to the seek.
    const Points zigzag{{0, 0}, {100, 0}, {100, 100}, {200, 100}, {200, 200}};
    struct Case {
        const char* name;
        Points shape;
        double x, y;
        int32_t index;
        std::pair<int32_t, int32_t> next;  // the point the next Next gives, in units
    };
    const Case cases[] = {
        {"one segment", {{0, 0}, {100, 0}}, 0.0005, 0.0009, 0, {100, 0}},
        {"nearest in the middle", zigzag, 0.0015, 0.00099, 2, {200, 100}},
        {"last segment", zigzag, 0.0021, 0.0019, 3, {200, 200}},
        {"on a segment", zigzag, 0.001, 0.0005, 1, {100, 100}},
        // The centre of a square is as far from each side: the first wins.
        {"tie", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0.0005, 0.0005, 0, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapedRoute r({{{-50, 0}, {0, 0}}, c.shape});
        RoutePointWalker walker;
        walker.SetSource(&r.route, &r.cache);
        ASSERT_TRUE(walker.SeekNearestSegment({0, 0, 1}, c.x, c.y));
        EXPECT_EQ(walker.PointIndex(), c.index);
        ASSERT_TRUE(walker.Next());
        int32_t x = 0, y = 0;
        walker.GetPoint(x, y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.next.first * 10, c.next.second * 10));
    }
}

TEST(RoutePointSourceTest, SeekFailsWithoutPositionOrGeometry) {
    ShapedRoute r({{{0, 0}, {10, 0}}, {}});
    RoutePointWalker walker;
    EXPECT_FALSE(walker.SeekNearestSegment({0, 0, 0}, 0, 0));  // no route
    walker.SetSource(&r.route, &r.cache);
    EXPECT_FALSE(walker.SeekNearestSegment({0, 0, 2}, 0, 0));
    EXPECT_FALSE(walker.SeekNearestSegment(CursorPosition::Invalid(), 0, 0));
    EXPECT_FALSE(walker.SeekNearestSegment({0, 0, 1}, 0, 0));  // no geometry
    EXPECT_TRUE(walker.SeekNearestSegment({0, 0, 0}, 0, 0));
}

// An object without a geometry ends the walk there; asked again, the walk
// starts over on the first point of the object after it.
TEST(RoutePointSourceTest, ObjectWithoutGeometryStopsTheWalk) {
    ShapedRoute r({{{1, 0}, {2, 0}}, {}, {{5, 0}, {6, 0}}});
    RoutePointSource source(new CriticalSection);
    source.Walker().SetSource(&r.route, &r.cache);
    EXPECT_EQ(Drain(source), (Points{{10, 0}, {20, 0}}));
    EXPECT_EQ(Drain(source), (Points{{50, 0}, {60, 0}}));
    EXPECT_FALSE(source.Next());
}

TEST(RoutePointSourceTest, WalksRoadGeometriesInTheDirectionOfTravel) {
    TestRoute route(std::vector<std::vector<int>>{{1}, {1}});  // (0,0)->(10,0), (10,0)->(20,0)
    RoadCache cache;
    cache.AddRoad(100, {{0, 0}, {5, 5}, {10, 0}});
    cache.AddRoad(101, {{20, 0}, {15, 5}, {10, 0}});  // stored from its end
    RoutePointSource source(new CriticalSection);
    source.Walker().SetSource(&route, &cache);
    EXPECT_EQ(Drain(source), (Points{{0, 0}, {50, 50}, {100, 0}, {150, 50}, {200, 0}}));
}

TEST(RoutePointSourceTest, EveryOperationWaitsForTheLock) {
    ShapedRoute r({{{1, 0}, {2, 0}}});
    auto* lock = new CriticalSection;
    RoutePointSource source(lock);
    source.Walker().SetSource(&r.route, &r.cache);
    lock->Enter();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        source.Next();
        int32_t x = 0, y = 0;
        source.GetPoint(x, y);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    lock->Leave();
    reader.join();
    EXPECT_TRUE(done);
}

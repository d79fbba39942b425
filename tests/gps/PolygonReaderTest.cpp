/*
 * Walks PolygonReader along small fixed routes and checks the positions, courses and speeds it
 * reports. In the direct tests a FakeRoute supplies the vertices, each ReadOnce sends a
 * caret-separated sentence to a ChunkSink, and Parse turns the stored sentences back into points.
 * The setup order is the same throughout: point source and sink are set, the route is rewound,
 * then the source is opened and read. The remaining tests check which sources the factories build
 * and how the reader behaves when GpsSourceManager pulls it. Coordinates are integer millionths of
 * a degree, x being longitude and y latitude.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "GpsEventLog.h"
#include "gps/CaretSentenceParser.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsSourceManager.h"
#include "gps/PolygonReader.h"
#include "platform/clock.h"

namespace {

// A route of fixed points; IsStarted answers what the test sets.
class FakeRoute : public RoutePointFeed {
public:
    explicit FakeRoute(std::vector<std::pair<int32_t, int32_t>> points)
        : points_(std::move(points)) {}
    // Once the points run out, current_ is left alone, so GetPoint goes on answering the last
    // vertex.
    bool Next() override {
        if (next_ >= points_.size()) return false;
        current_ = points_[next_++];
        return true;
    }
    void GetPoint(int32_t& x, int32_t& y) override {
        x = current_.first;
        y = current_.second;
    }
    bool IsStarted() override { return started; }
    // The receiver sets the walk up afresh before it opens the source.
    void Rewind() { next_ = 0; }

    bool started = false;

private:
    std::vector<std::pair<int32_t, int32_t>> points_;
    // Index of the point the following Next will hand out, one past the current one.
    size_t next_ = 0;
    std::pair<int32_t, int32_t> current_{0, 0};
};

// Reads the source until it stops; each chunk as text (empty: nothing read).
class ChunkSink : public GpsSourceSink {
public:
    bool IsStopRequested(int32_t) override { return false; }
    void OnData(int32_t, const uint8_t* bytes, int32_t count) override {
        // Copies the bytes by count, so no terminating zero is needed and the text outlives the
        // reader's buffer.
        chunks.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    }
    void OnSourceEnd(int32_t) override {}
    std::vector<std::string> chunks;
};

struct Point {
    int32_t x, y, course;
};

// Each chunk gets its own parser, so no field can leak in from the sentence before. The closing
// '*' must come off before parsing, which is why the loop takes chunks by value. The checks are
// EXPECT because ASSERT needs a function returning void; after a failed one the point is still
// added, which keeps point and chunk indexes aligned.
std::vector<Point> Parse(const std::vector<std::string>& chunks) {
    std::vector<Point> points;
    for (std::string chunk : chunks) {
        EXPECT_EQ('*', chunk.back());
        chunk.pop_back();
        CaretSentenceParser parser;
        parser.Parse(chunk);
        EXPECT_EQ(ParseStatus::Complete, parser.Status()) << chunk;
        points.push_back({parser.Longitude(), parser.Latitude(), parser.CourseDeg()});
    }
    return points;
}

TEST(PolygonReader, WalksTheRouteInStepsAndEndsWithAnUnknownPosition) {
    const int32_t x0 = 19000000;
    const int32_t y0 = 50000000;
    // The leg is 1000 long and the step 150: six steps reach 900, and the 100 left is less than a
    // step, so the seventh move lands on the vertex.
    FakeRoute route({{x0, y0}, {x0 + 1000, y0}});
    PolygonReader reader;
    reader.SetPointSource(&route, 150);
    ChunkSink sink;
    reader.SetSink(&sink, 2);
    route.Rewind();
    ASSERT_TRUE(reader.Open("", 50));
    while (reader.ReadOnce()) {
    }
    EXPECT_TRUE(reader.IsStopped());
    const std::vector<Point> points = Parse(sink.chunks);
    ASSERT_EQ(10u, points.size());
    // The first point, six steps of 150 millionths, the second point twice.
    const int32_t expectedX[] = {0, 150, 300, 450, 600, 750, 900, 1000, 1000};
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Points between vertices may be off by one unit from rounding.
        EXPECT_LE(std::abs(x0 + expectedX[i] - points[i].x), 1);
        EXPECT_EQ(y0, points[i].y);
    }
    EXPECT_EQ(x0 + 1000, points[7].x);  // vertices exactly
    EXPECT_EQ(kGpsUnknown, points[9].x);
    EXPECT_EQ(kGpsUnknown, points[9].y);
    // Unknown course before the second vertex, then east.
    EXPECT_LT(points[0].course, 0);
    EXPECT_EQ(90, points[1].course);
    // The course survives the loss of position: the closing sentence still says east.
    EXPECT_EQ(90, points[9].course);
    EXPECT_NE(std::string::npos, sink.chunks[1].find("^50^"));  // the source's speed
    // Opening again restarts from the first point of the route.
    FakeRoute again({{x0, y0}, {x0, y0 + 400}});
    reader.SetPointSource(&again, 150);
    again.Rewind();
    ASSERT_TRUE(reader.Open("", 50));
    // Drops the chunks of the first walk, so index 0 below is the first sentence after reopening.
    sink.chunks.clear();
    ASSERT_TRUE(reader.ReadOnce());
    ASSERT_TRUE(reader.ReadOnce());
    const std::vector<Point> restarted = Parse(sink.chunks);
    EXPECT_EQ(y0, restarted[0].y);
    EXPECT_LE(std::abs(y0 + 150 - restarted[1].y), 1);
    EXPECT_EQ(0, restarted[1].course);
}

// The reads give the first vertex, the corner at 100, then 150 and 250 along the second leg, and
// the end once more. Were the unused 50 of the first step carried round the corner, the third
// point would lie at y0 + 200 instead of y0 + 150.
TEST(PolygonReader, AStepNeverPassesAVertexAndItsRestIsNotCarried) {
    const int32_t x0 = 19000000;
    const int32_t y0 = 50000000;
    FakeRoute route({{x0, y0}, {x0 + 100, y0}, {x0 + 100, y0 + 250}});
    PolygonReader reader;
    reader.SetPointSource(&route, 150);
    ChunkSink sink;
    reader.SetSink(&sink, 2);
    route.Rewind();
    ASSERT_TRUE(reader.Open("", 0));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(reader.ReadOnce());
    const std::vector<Point> points = Parse(sink.chunks);
    EXPECT_EQ(x0 + 100, points[1].x);  // 100 < 150: the vertex, not beyond
    EXPECT_EQ(y0, points[1].y);
    EXPECT_LE(std::abs(y0 + 150 - points[2].y), 1);  // a full step from the vertex
    EXPECT_EQ(y0 + 250, points[3].y);
    EXPECT_EQ(0, points[2].course);
}

// With one vertex the route has nothing left after the first read. While IsStarted answers true
// the reader keeps repeating that vertex instead of ending with an unknown position.
TEST(PolygonReader, AStartedRouteDoesNotExhaustTheWalker) {
    FakeRoute route({{1000, 2000}});
    route.started = true;
    PolygonReader reader;
    reader.SetPointSource(&route, 0);
    ChunkSink sink;
    reader.SetSink(&sink, 2);
    route.Rewind();
    ASSERT_TRUE(reader.Open("", 0));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(reader.ReadOnce());
    for (const Point& p : Parse(sink.chunks)) EXPECT_EQ(1000, p.x);
}

TEST(PolygonReader, AnEmptyRouteFailsTheOpen) {
    FakeRoute empty({});
    PolygonReader reader;
    reader.SetPointSource(&empty, 150);
    EXPECT_TRUE(reader.IsStopped());
    EXPECT_FALSE(reader.Open("", 50));
    EXPECT_EQ(std::vector<std::string>{"PolygonReader:: empty points source"}, reader.Errors());
    EXPECT_FALSE(reader.ReadOnce());
    PolygonReader without;
    without.SetPointSource(nullptr, 150);
    EXPECT_FALSE(without.Open("", 50));
}

// Source numbers are fixed by position: 0 serial, 1 file, 2 the route reader. The delay becomes
// the reader's period only; the file source stays at 200 even when the delay is 1000.
TEST(GpsReceiverFactory, SettingsBelowOneTakeTheirDefaults) {
    FakeRoute route({{1, 2}});
    const struct {
        int32_t step, delay, expectedStep, expectedPeriod;
    } cases[] = {{150, 1000, 150, 1000}, {0, 0, 250, 200}, {-5, -1, 250, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        GpsReceiverFactory factory(c.step, c.delay);
        factory.SetPointSource(&route);
        NumberedCollection<GpsSource> sources = factory.CreateSources();
        ASSERT_EQ(3u, sources.Size());
        EXPECT_NE(nullptr, dynamic_cast<GpsSerialSource*>(sources.Find(0)));
        // ASSERT rather than EXPECT, since the next line dereferences the result.
        ASSERT_NE(nullptr, dynamic_cast<GpsFileSource*>(sources.Find(1)));
        EXPECT_EQ(200, sources.Find(1)->Period());
        auto* reader = dynamic_cast<PolygonReader*>(sources.Find(2));
        ASSERT_NE(nullptr, reader);
        EXPECT_EQ(c.expectedStep, reader->Step());
        EXPECT_EQ(c.expectedPeriod, reader->Period());
        // The collection's sources are deleted by an explicit call, after which reader dangles and
        // a lookup gives null.
        sources.DeleteAll();
        EXPECT_EQ(nullptr, sources.Find(0));
    }
    GpsDetectionFactory detection;
    NumberedCollection<GpsSource> one = detection.CreateSources();
    EXPECT_EQ(1u, one.Size());
    one.DeleteAll();
}

TEST(PolygonReader, PulledByTheManagerItMovesTheFixWithoutEvents) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    FakeRoute route({{19000000, 50000000}, {19000000, 50000300}});
    GpsReceiverFactory factory(150, 1000);
    factory.SetPointSource(&route);
    // The manager holds a pointer to the factory, so the factory is declared first and destroyed
    // later.
    GpsSourceManager manager(&factory, false, 8000);
    GpsEventLog log;
    log.Attach(manager);
    manager.SetActiveSource(2);
    manager.SelectParser(2);
    route.Rewind();
    ASSERT_TRUE(manager.StartSource(2, "", 50, false));
    std::vector<int32_t> latitudes;
    // The unknown position at the end arrives through a successful pull as well, hence five
    // latitudes for a 300 long leg: 0, 150, 300, 300 again, unknown.
    while (manager.PullActiveSource()) {
        GpsFix fix;
        manager.CopyLatestFix(fix);
        latitudes.push_back(fix.latitude);
    }
    EXPECT_EQ((std::vector<int32_t>{50000000, 50000150, 50000300, 50000300, kGpsUnknown}),
              latitudes);
    EXPECT_TRUE(log.Events().empty());
}

// Metres between two points (millionths) on the local plane.
double MetresBetween(const Point& a, const Point& b) {
    // Mean latitude in radians: 0.5e-6 both halves the sum and turns millionths into degrees.
    // Longitude differences shrink by its cosine.
    const double latitude = (a.y + b.y) * 0.5e-6 * M_PI / 180.0;
    const double dx = (b.x - a.x) * 1e-6 * std::cos(latitude) * 111320.0;
    const double dy = (b.y - a.y) * 1e-6 * 111320.0;
    return std::sqrt(dx * dx + dy * dy);
}

TEST(PolygonReader, PacedBySpeedItCoversTheMetresItsSpeedGivesForTheTimePassed) {
    // A street of Monaco's latitude that zigzags every 8 m, east-west
    // pieces among them (a degree of longitude is 0.72 of one of latitude
    // there), read at the receiver's three update rhythms.
    std::vector<std::pair<int32_t, int32_t>> street;
    for (int i = 0; i < 400; ++i) {
        const int32_t x = 7420000 + i * 100;
        // A leg of 100 by 40 units is about 8.0 m east and 4.5 m north, 9.2 m in all. The 399 legs
        // make some 3660 m, well beyond the 1650 m of the fastest case, so the route never runs
        // out.
        street.push_back({x, 43740000 + (i % 2) * 40});
    }
    struct Case {
        int32_t speed;
        uint32_t periodMs;
    };
    // At 200 km/h and 300 ms a read covers 16.7 m, more than one leg. Unlike the fixed step, a
    // paced move therefore has to carry on past vertices; stopping at each would give at most
    // about 910 m.
    for (const Case c : {Case{50, 300}, Case{50, 150}, Case{6, 400}, Case{200, 300}}) {
        SCOPED_TRACE(std::to_string(c.speed) + " km/h every " + std::to_string(c.periodMs) + " ms");
        platform::ManualClock clock(5000);
        platform::ScopedClock scoped(clock);
        FakeRoute route(street);
        PolygonReader reader;
        reader.SetPointSource(&route, 150);
        reader.PaceBySpeed(true);
        ChunkSink sink;
        reader.SetSink(&sink, 2);
        route.Rewind();
        ASSERT_TRUE(reader.Open("", c.speed));
        const int reads = 100;
        for (int i = 0; i < reads; ++i) {
            ASSERT_TRUE(reader.ReadOnce());
            clock.Advance(c.periodMs);
        }
        const std::vector<Point> points = Parse(sink.chunks);
        // Along the street: the vertices passed and the piece of the last.
        double along = 0;
        const Point last = points.back();
        for (size_t i = 1; i < street.size(); ++i) {
            const Point a{street[i - 1].first, street[i - 1].second, 0};
            const Point b{street[i].first, street[i].second, 0};
            // Works because x grows with every vertex: a leg counts whole once the last point has
            // reached its end, and the first leg not finished is measured up to that point.
            if (last.x >= b.x) {
                along += MetresBetween(a, b);
                continue;
            }
            along += MetresBetween(a, last);
            break;
        }
        // A hundred reads span 99 intervals, as the first read only marks the start. For 50 km/h
        // and 300 ms that is 13.89 * 29.7 = 412.5 m, with a tolerance of 9.25 m.
        const double expected = c.speed / 3.6 * (reads - 1) * c.periodMs / 1000.0;
        EXPECT_NEAR(along, expected, expected * 0.02 + 1.0);
        EXPECT_NE(std::string::npos, sink.chunks.back().find("^" + std::to_string(c.speed) + "^"));
    }
}

}  // namespace

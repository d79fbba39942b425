#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gps/CourseTracker.h"
#include "gps/HeadingSmoother.h"
#include "gps/PositionExtrapolator.h"
#include "gps/StandstillDetector.h"

// Found by argument lookup, so it lives beside the type.
static void PrintTo(const ExtrapolationSample& s, std::ostream* os) {
    *os << "{" << s.x << ", " << s.y << ", t " << s.timeMs << ", c " << s.courseDeg << ", v "
        << s.speedKmh << "}";
}

namespace {

std::vector<int32_t> Times(const SampleHistory& h) {
    std::vector<int32_t> times;
    for (const ExtrapolationSample& s : h.Samples()) times.push_back(s.timeMs);
    return times;
}

TEST(SampleHistoryTest, KeepsThreeSamplesAndRestartsAfterAGap) {
    SampleHistory h(1800);
    h.Add({0, 0, 0, -1, -1});
    h.Add({10, 0, 1000, -1, -1});
    h.Add({20, 0, 2500, -1, -1});
    EXPECT_EQ(Times(h), (std::vector<int32_t>{0, 1000, 2500}));
    // 4000 - 2500 = 1500 <= 1800: the oldest goes.
    h.Add({30, 0, 4000, -1, -1});
    EXPECT_EQ(Times(h), (std::vector<int32_t>{1000, 2500, 4000}));
    // 5900 - 4000 = 1900 > 1800: a new history.
    h.Add({40, 0, 5900, -1, -1});
    EXPECT_EQ(Times(h), (std::vector<int32_t>{5900}));
    // Same time: replaces the newest.
    h.Add({50, 0, 5900, 90, 30});
    ASSERT_EQ(h.Samples().size(), 1u);
    EXPECT_EQ(h.Samples().back(), (ExtrapolationSample{50, 0, 5900, 90, 30}));
    // Same place at a new time: dropped.
    h.Add({50, 0, 6500, -1, -1});
    EXPECT_EQ(Times(h), (std::vector<int32_t>{5900}));
    // A gap below 1 never restarts.
    SampleHistory endless(0);
    endless.Add({0, 0, 0, -1, -1});
    endless.Add({1, 0, 1000000, -1, -1});
    EXPECT_EQ(endless.Samples().size(), 2u);
}

struct ExtrapolationCase {
    const char* name;
    std::vector<ExtrapolationSample> samples;
    int32_t speed;
    int64_t now;
    int32_t x, y;
};

TEST(PositionExtrapolatorTest, PredictsPushesOrHoldsByTheRules) {
    // Two fixes 100 units and 1000 ms apart, eastward.
    const std::vector<ExtrapolationSample> east = {{0, 0, 0, -1, -1}, {100, 0, 1000, -1, -1}};
    const std::vector<ExtrapolationSample> braking = {{0, 0, 0, -1, 40}, {100, 0, 1000, -1, 20}};
    const std::vector<ExtrapolationSample> easing = {{0, 0, 0, -1, 40}, {100, 0, 1000, -1, 26}};
    const std::vector<ExtrapolationSample> turning = {{0, 0, 0, 0, -1}, {100, 0, 1000, 100, -1}};
    const std::vector<ExtrapolationSample> turningNorth = {{0, 0, 0, 350, -1},
                                                           {100, 0, 1000, 80, -1}};
    const std::vector<ExtrapolationCase> cases = {
        {"no fixes: the placeholder", {}, 60, 1500, 0, 0},
        {"one fix: itself", {{7, 8, 0, -1, -1}}, 60, 1500, 7, 8},
        {"10 km/h is below 20: the newest fix", east, 10, 1500, 100, 0},
        // f = (1500 - 0) / (1000 - 0) = 1.5: x = 0 + 100 * 1.5.
        {"30 km/h: continued in time", east, 30, 1500, 150, 0},
        // d = 160 + (60 - 50) * 2.4 = 184 beyond (150, 0) on the line from
        // (100, 0): 100 + 50 * (184 + 50) / 50 = 334.
        {"60 km/h: pushed ahead", east, 60, 1500, 334, 0},
        // d = 160 + (500 - 50) * 2.4 = 1240, held to 350: 150 + 350.
        {"500 km/h: the push is at most 350", east, 500, 1500, 500, 0},
        // Unknown speed counts as fast, without the extra: 150 + 160.
        {"unknown speed", east, -1, 1500, 310, 0},
        // 2801 - 1000 = 1801 > 1800: too old to predict, so nothing to push.
        {"newest fix too old", east, 60, 2801, 100, 0},
        // (40 - 20) * 1000 / 1000 = 20 km/h per second > 15.
        {"braking hard", braking, 30, 1500, 100, 0},
        // (40 - 26) * 1000 / 1000 = 14 <= 15.
        {"braking gently", easing, 30, 1500, 150, 0},
        {"course changed by 100 degrees", turning, 30, 1500, 100, 0},
        // 350 -> 80 is a turn of 90 through north, not of 270.
        {"course changed by 90 through north", turningNorth, 30, 1500, 150, 0},
        // Straight: the third fix adds no turn.
        {"straight track",
         {{-100, 0, 0, -1, -1}, {0, 0, 1000, -1, -1}, {100, 0, 2000, -1, -1}},
         30,
         2500,
         150,
         0},
    };
    for (const ExtrapolationCase& c : cases) {
        SCOPED_TRACE(c.name);
        PositionExtrapolator e;
        for (const ExtrapolationSample& s : c.samples) {
            e.AddSample(s.x, s.y, s.timeMs, s.courseDeg, s.speedKmh);
        }
        const ExtrapolationSample r = e.Extrapolate(c.speed, c.now);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
    }
}

TEST(PositionExtrapolatorTest, ATurnIsContinuedByTheSameAngle) {
    // Oldest (-1000, 0), previous (0, 0), newest (985, 174): the last leg
    // turned 10 degrees left (atan 174/985 = 10.0).
    PositionExtrapolator e;
    e.AddSample(-1000, 0, 0, -1, -1);
    e.AddSample(0, 0, 1000, -1, -1);
    e.AddSample(985, 174, 2000, -1, -1);
    // In time: f = 1.5, (1477.5, 261) -> (1477, 261); the move from newest
    // v = (492, 87) points 10.0 degrees left of east.
    // Bent: t = 174 / 985 = 0.1766; q = newest + v + t * (-87, 492) =
    // (1461.6, 347.9) -> (1461, 347); scaled back to |v| = 499.6 from
    // |q - newest| = 506.5: (985 + 476 * 0.9865, 174 + 173 * 0.9865) ->
    // (1454, 344), 20.0 degrees left of east.
    const ExtrapolationSample r = e.Extrapolate(30, 2500);
    EXPECT_EQ(r.x, 1454);
    EXPECT_EQ(r.y, 344);
    const double turned = std::atan2(r.y - 174.0, r.x - 985.0) * 180.0 / M_PI;
    EXPECT_NEAR(turned, 20.0, 0.5);

    // Mirrored, the bend goes right.
    PositionExtrapolator mirrored;
    mirrored.AddSample(-1000, 0, 0, -1, -1);
    mirrored.AddSample(0, 0, 1000, -1, -1);
    mirrored.AddSample(985, -174, 2000, -1, -1);
    const ExtrapolationSample m = mirrored.Extrapolate(30, 2500);
    EXPECT_EQ(m.x, 1454);
    EXPECT_EQ(m.y, -344);

    // A minimum tangent of -1 switches the bending off: the time prediction.
    ExtrapolationParams p;
    p.minimumTangent = -1.0;
    PositionExtrapolator straight(p);
    straight.AddSample(-1000, 0, 0, -1, -1);
    straight.AddSample(0, 0, 1000, -1, -1);
    straight.AddSample(985, 174, 2000, -1, -1);
    const ExtrapolationSample s = straight.Extrapolate(30, 2500);
    EXPECT_EQ(s.x, 1477);
    EXPECT_EQ(s.y, 261);
    straight.Clear();
    EXPECT_TRUE(straight.History().Samples().empty());
}

TEST(StandstillDetectorTest, WalkedStepByStep) {
    StandstillDetector d;
    // A fresh detector stands with an empty window: the first real position
    // is far from (0, 0) and ends the standstill at once.
    EXPECT_TRUE(d.Standing());
    EXPECT_FALSE(d.Update(1000, 1000, 5));
    EXPECT_FALSE(d.Standing());
    // Window (0,0) (0,0) (1000,1000); slow but far from the first: pushed.
    EXPECT_FALSE(d.Update(1010, 1000, 5));
    EXPECT_FALSE(d.Standing());
    // Window (0,0) (1000,1000) (1010,1000) -> (1000,1000) (1010,1000) (1020,1000).
    d.Update(1020, 1000, 5);
    EXPECT_FALSE(d.Standing());
    // 30 + 0 <= 100 and the kept ones 10 and 20: standing.
    EXPECT_TRUE(d.Update(1030, 1000, 5));
    EXPECT_TRUE(d.Standing());
    // Far (200), near, far, far: counter 1, 0, 1, 2 -> ends at the second far
    // one in a row.
    EXPECT_FALSE(d.Update(1200, 1000, 5));
    EXPECT_TRUE(d.Update(1000, 1050, 5));
    EXPECT_FALSE(d.Update(1200, 1000, 5));
    EXPECT_TRUE(d.Standing());
    EXPECT_FALSE(d.Update(1300, 1000, 5));
    EXPECT_FALSE(d.Standing());
}

TEST(StandstillDetectorTest, NoStandstillAt15KmhOrMore) {
    StandstillDetector d;
    d.Update(1000, 1000, 50);
    for (int i = 0; i < 5; ++i) d.Update(1000, 1000, 15);
    EXPECT_FALSE(d.Standing());
    // The same positions below 15 km/h: the window (0,0) (0,0) (1000,1000)
    // takes two pushes to hold only (1000,1000); the third update stands.
    for (int i = 0; i < 2; ++i) d.Update(1000, 1000, 14);
    EXPECT_FALSE(d.Standing());
    d.Update(1000, 1000, 14);
    EXPECT_TRUE(d.Standing());
    d.Reset();
    EXPECT_TRUE(d.Standing());
    d.Update(1000, 1000, 0);
    EXPECT_FALSE(d.Standing());
}

TEST(HeadingSmootherTest, TurnsTheShorterWayInSteps) {
    struct Case {
        const char* name;
        int step;
        int from;
        int to;
        std::vector<int> steps;
    };
    const std::vector<Case> cases = {
        {"through north, 30 degrees not 330", 15, 350, 20, {5, 20}},
        {"back through north", 15, 20, 350, {5, 350}},
        {"closer than a step: at once", 15, 10, 20, {}},
        {"8 degrees with step 15: at once", 15, 100, 108, {}},
        {"8 degrees with step 5: one step, then the target", 5, 100, 108, {105, 108}},
        // 10 degrees the short way; the plain difference of 350 asks for a
        // step, which stops at the target instead of going on to 10.
        {"past north to just beyond", 15, 355, 5, {5}},
        {"half a turn goes counter-clockwise", 45, 0, 180, {315, 270, 225, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadingSmoother h(c.step);
        h.SetTarget(c.from);
        EXPECT_EQ(h.Current(), c.from);
        h.SetTarget(c.to);
        std::vector<int> seen;
        for (int i = 0; i < 30 && h.Current() != h.Target(); ++i) seen.push_back(h.Step());
        EXPECT_EQ(h.Current(), c.to);
        EXPECT_EQ(seen, c.steps);
    }
}

TEST(HeadingSmootherTest, TargetsAreBroughtIntoOneTurn) {
    HeadingSmoother h(15);
    EXPECT_EQ(h.Step(), HeadingSmoother::kUnset);
    for (auto [given, normal] :
         std::vector<std::pair<int, int>>{{-30, 330}, {370, 10}, {-1, 359}, {-360, 0}, {720, 0}}) {
        SCOPED_TRACE(given);
        h.Reset();
        h.SetTarget(given);
        EXPECT_EQ(h.Current(), normal);
    }
}

TEST(CourseTrackerTest, CourseFromTheLastTwoPointsWithLatitudeWeighted) {
    struct Case {
        int32_t x, y;
        int32_t course;
    };
    // atan(10 / 15) = 33.7; (-10, -15): 33.7 - 180 = -146.3 -> -146 -> 214.
    for (const Case& c : {Case{0, 10, 0}, Case{10, 0, 90}, Case{10, 10, 33}, Case{-10, -10, 214},
                          Case{-10, 0, 270}, Case{0, -10, 180}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CourseTracker t;
        EXPECT_EQ(t.Course(), CourseTracker::kUnset);
        t.Push(1000, 2000);
        EXPECT_EQ(t.Course(), CourseTracker::kUnset);
        t.Push(1000 + c.x, 2000 + c.y);
        EXPECT_EQ(t.Course(), c.course);
    }
}

}  // namespace

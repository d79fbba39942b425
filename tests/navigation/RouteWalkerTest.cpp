/*
 * Drives small made-up road networks through the route walker and checks the manoeuvres it finds,
 * with their codes, positions and leg lengths. Star junctions isolate how a single turn is judged;
 * a longer route with a roundabout and a dual carriageway checks whole sequences. Guide ties
 * walker, cache and finder to one route, and the finder, asked at each segment in turn, moves the
 * walker on until a manoeuvre is known or the step budget cuts it short. Positions are part, leg
 * and segment, counted from 0, and a manoeuvre lies at the end of the segment it names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "mapdata/Route.h"
#include "navigation/ManeuverFinder.h"
#include "navigation/RouteGuidance.h"
#include "navigation/RouteWalker.h"
#include "tests/navigation/GuidanceWorld.h"

// gtest finds this overload through the namespace of the argument's type, so it has to stand
// outside the anonymous namespace below.
void PrintTo(const ManeuverInfo& m, std::ostream* os) {
    *os << "{code " << m.code << ", leg " << m.legM << " m " << m.legTimeS << " s, side " << m.side
        << ", " << m.start.part << "/" << m.start.leg << "/" << m.start.segment << " to "
        << m.maneuver.part << "/" << m.maneuver.leg << "/" << m.maneuver.segment << ", name "
        << m.nameId << "}";
}

namespace {

using Spec = GuidanceWorld::RoadSpec;

// The walker, its cache and the finder over one route.
struct Guide {
    // Members are built in the order they are declared, not in the order of this list, so
    // guidance, cache, walker and finder must stay declared that way round: each one takes objects
    // built before it.
    Guide(GuidanceWorld& world, const Route& route, int32_t stepBudget = 1000)
        : guidance(&route, &world.layer),
          cache(guidance),
          walker(guidance, cache, stepBudget),
          finder(walker, guidance) {
        // Puts the walker at the start of the route, so that callers can go straight to Walk or
        // Find.
        walker.Reset({});
    }
    RouteGuidance guidance;
    RoadElementCache cache;
    RouteWalker walker;
    ManeuverFinder finder;

    // The manoeuvres met driving the whole route, asking at every segment
    // until the finder answers (a few tries where the walk is cut short).
    std::vector<ManeuverInfo> Drive() {
        std::vector<ManeuverInfo> met;
        RoutePosition p;
        do {
            ManeuverInfo m;
            int tries = 0;
            // Find gives 0 while no manoeuvre is known yet, and the next call takes the walk up
            // again. The counter holds failures: an answer at once leaves 0, and the 50th failure
            // gives up on this position, so a walk that is stuck cannot loop for ever.
            while (finder.Find(p, m) == 0 && ++tries < 50) {
            }
            // Several segments can lead up to the same manoeuvre and each gives it again, so one
            // equal to the last kept is not added twice.
            if (tries < 50 && (met.empty() || !(met.back() == m))) met.push_back(m);
        } while (guidance.NextPosition(p) == 1);
        return met;
    }
};

// An arm of a star junction: a road from the centre C, `deviation` degrees
// right of straight on (negative: left) for a driver arriving from the west.
struct Arm {
    std::string name;
    int deviation;
    Spec spec = {};
    bool inward = false;  // one-way towards C
};

// The code at C for a route W, C, `taken` (0 when the walk passes C).
int32_t CodeAtStar(Spec incoming, const std::vector<Arm>& arms, const std::string& taken,
                   double armLength = 1000) {
    GuidanceWorld world;
    world.Node("W", -1000, 0);
    world.Node("C", 0, 0);
    world.Road("W", "C", incoming);
    for (const Arm& arm : arms) {
        // The driver heads east and y grows to the left, hence the minus sign: a deviation of 90
        // puts the arm at (0, -1000), on the right, and -90 puts it at (0, 1000).
        const double rad = -arm.deviation * M_PI / 180;
        world.Node(arm.name, int32_t(std::lround(armLength * std::cos(rad))),
                   int32_t(std::lround(armLength * std::sin(rad))));
        // A one-way road runs from its first node to its second, so swapping the two names is what
        // points it at C.
        if (arm.inward) {
            world.Road(arm.name, "C", arm.spec);
        } else {
            world.Road("C", arm.name, arm.spec);
        }
    }
    auto route = world.MakeRoute({{"W", "C", taken}});
    Guide guide(world, *route);
    // One call is enough here, as the route has just two segments and the default budget is 1000.
    EXPECT_EQ(guide.walker.Walk(), RouteWalker::kFound);
    const ManeuverInfo& m = guide.walker.Maneuver();
    // Segment 0 ends at C and segment 1 at the end of the route. A manoeuvre on segment 1 means
    // that the walk went past C without a word, and its code must then be 18, the arrival.
    if (m.maneuver.segment == 1) {
        EXPECT_EQ(m.code, 18);
        return 0;
    }
    return m.code;
}

// One row of a table. taken must name one of the arms, and code is what C should give, with 0 for
// no manoeuvre there.
struct StarCase {
    const char* name;
    Spec incoming;
    std::vector<Arm> arms;
    std::string taken;
    int32_t code;
};

// Each case gets a network of its own inside CodeAtStar, so no road or cached junction carries
// over to the next; the trace puts the case name into a failure message.
void RunStarCases(const std::vector<StarCase>& cases) {
    for (const StarCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodeAtStar(c.incoming, c.arms, c.taken), c.code);
    }
}

Spec OneWay(int32_t category = 6) { return {.category = category, .oneWay = true}; }

TEST(RouteWalkerTest, ThreeWaysOutTellTheBranchesApartByDeviation) {
    // With three ways out, the straightest one gives no manoeuvre: A at -5 passes silently, while
    // B at 25 is a slight right (102) and D at 90 a full right (100).
    const std::vector<Arm> arms = {{"A", -5}, {"B", 25}, {"D", 90}};
    // Mirrors the full turn to the left, where the code changes its sign. The last case below
    // shows that 20 degrees is enough for a slight turn when another road, at 5 degrees, is
    // straighter.
    const std::vector<Arm> left = {{"L", -90}, {"S", 0}, {"R", 25}};
    RunStarCases({
        {"the straightest way", {}, arms, "A", 0},
        {"25 degrees right", {}, arms, "B", 102},
        {"90 degrees right", {}, arms, "D", 100},
        {"90 degrees left", {}, left, "L", -100},
        {"20 degrees left of a straight way", {}, {{"A", -20}, {"B", 5}, {"D", 90}}, "A", -102},
    });
}

// With two ways out, the taken road is judged against the other one as well as by its own angle. A
// road 40 degrees to the right is silent beside one at 90, yet a road at 90 beside one at 40 is a
// right turn.
TEST(RouteWalkerTest, TwoWaysOutFollowAnglesCategoriesAndSubtypes) {
    // These two lie far apart in category, so that rank can outweigh angle: leaving for the minor
    // road at 20 degrees is announced, staying on the major one at -5 is not.
    const Spec minor{.category = 10};
    const Spec major{.category = 2};
    // Subtype 9 on either way out overturns the result by angle. The taken road at 40 degrees,
    // silent when plain, becomes a left turn (-100) because it lies left of the other at 90; the
    // turn at 90, a right when both are plain, falls silent when the other road has the subtype.
    const Spec sub9{.subtype = 9};
    const Spec sub6{.subtype = 6};
    // Cases that belong together differ in one property, so a changed rule shows up as one of them
    // failing. Going back at 150 degrees gives 15 only if the name stays the same and the road
    // taken is one-way; with a two-way road or another name it is a plain right turn.
    RunStarCases({
        {"a fork of equal roads", {}, {{"T", -20}, {"O", 20}}, "T", -102},
        {"off a straight road to the left", {}, {{"T", -90}, {"O", 0}}, "T", -100},
        {"straight on past a road to the left", {}, {{"T", 0}, {"O", -90}}, "T", 0},
        {"the sharper of two right roads", {}, {{"T", 90}, {"O", 40}}, "T", 100},
        {"the gentler of two right roads", {}, {{"T", 40}, {"O", 90}}, "T", 0},
        {"taken road of subtype 9", {}, {{"T", 40, sub9}, {"O", 90}}, "T", -100},
        {"other road of subtype 9", {}, {{"T", 90}, {"O", 40, sub9}}, "T", 0},
        {"a slight way onto a road four classes down",
         {},
         {{"T", 20, minor}, {"O", -5, major}},
         "T",
         102},
        {"staying on the major road", {}, {{"T", -5, major}, {"O", 20, minor}}, "T", 0},
        {"a slight way onto a road two classes down",
         {},
         {{"T", 20, {.category = 8}}, {"O", -5}},
         "T",
         102},
        {"the other way is one-way towards us, incoming subtype 9",
         sub9,
         {{"T", 120}, {"O", -60, OneWay(), true}},
         "T",
         0},
        {"the same with incoming subtype 6",
         sub6,
         {{"T", 120}, {"O", -60, OneWay(), true}},
         "T",
         100},
        {"the same with a plain incoming road",
         {},
         {{"T", 120}, {"O", -60, OneWay(), true}},
         "T",
         100},
        {"sharply back onto the same named two-way road",
         {.nameId = 5},
         {{"T", 150, {.nameId = 5}}, {"O", -20}},
         "T",
         100},
        {"sharply back onto the same named one-way road",
         {.nameId = 5},
         {{"T", 150, {.nameId = 5, .oneWay = true}}, {"O", -20}},
         "T",
         15},
        {"sharply back onto another road",
         {.nameId = 5},
         {{"T", 150, {.nameId = 6}}, {"O", -20}},
         "T",
         100},
        {"a one-way other road far to the side", {}, {{"T", -40}, {"O", 120, OneWay()}}, "T", 0},
        {"the same other road two-way", {}, {{"T", -40}, {"O", 120}}, "T", -100},
    });
}

TEST(RouteWalkerTest, ManyWaysOutTurnOnlyBeyondFortyDegrees) {
    // With five ways out, being the straightest no longer matters: B at -30 is silent although D
    // runs dead ahead. The cases at 30 and 45 degrees lie on either side of the limit.
    const std::vector<Arm> arms = {{"A", -90}, {"B", -30}, {"D", 0}, {"E", 45}, {"F", 90}};
    RunStarCases({
        {"30 degrees left", {}, arms, "B", 0},
        {"90 degrees left", {}, arms, "A", -100},
        {"45 degrees right", {}, arms, "E", 100},
    });
}

TEST(RouteWalkerTest, OppositeCarriagewaysCountAsOneRoad) {
    // Arriving on a one-way carriageway of category 1 whose twin leaves C
    // beside it: beyond 85 degrees apart the twin is dropped and the taken
    // road, no longer the straightest of three, is a right turn.
    const Spec carriageway = OneWay(1);
    // At 80 degrees the twin still counts, so there are three ways out and T, at 35, is the
    // straightest and silent. At 90 and 170 it is dropped, and T is judged against L alone, which
    // makes it a right turn.
    RunStarCases({
        {"twin 170 degrees away",
         carriageway,
         {{"L", -90}, {"T", 35}, {"X", 170, carriageway}},
         "T",
         100},
        {"twin 90 degrees away",
         carriageway,
         {{"L", -90}, {"T", 35}, {"X", 90, carriageway}},
         "T",
         100},
        {"twin 80 degrees away",
         carriageway,
         {{"L", -90}, {"T", 35}, {"X", 80, carriageway}},
         "T",
         0},
    });
}

// A world with a roundabout, a dual carriageway and plain junctions; see
// the comments of SyntheticRoute for the route through it.
struct Synthetic {
    GuidanceWorld world;
    std::unique_ptr<Route> route;

    // leftTraffic changes the direction of the ring, the exit taken and the flag handed to the
    // route; these must change together, since the one-way ring can be driven in one direction
    // only.
    explicit Synthetic(bool leftTraffic = false) {
        GuidanceWorld& w = world;
        // Leg 0: from P west to S, right to the roundabout around (0, 0),
        // out at its third exit to Wx. Ring driven anticlockwise; in
        // left-hand traffic clockwise, out at its second exit to N.
        for (auto [n, x, y] : std::vector<std::tuple<std::string, int, int>>{{"P", 1000, -1300},
                                                                             {"S", 0, -1300},
                                                                             {"Q", -1000, -1300},
                                                                             {"R1", 0, -300},
                                                                             {"R2", 300, 0},
                                                                             {"R3", 0, 300},
                                                                             {"R4", -300, 0},
                                                                             {"E", 1300, 0},
                                                                             {"N", 0, 1300},
                                                                             {"Wx", -1300, 0}}) {
            w.Node(n, x, y);
        }
        w.Road("P", "S");
        w.Road("S", "Q");
        w.Road("S", "R1");
        // The ring is made of one-way roads, so the order of the names in the calls below sets the
        // direction of travel.
        const Spec ring{.category = 4, .subtype = 1, .oneWay = true};
        if (leftTraffic) {
            w.Road("R1", "R4", ring);
            w.Road("R4", "R3", ring);
            w.Road("R3", "R2", ring);
            w.Road("R2", "R1", ring);
        } else {
            w.Road("R1", "R2", ring);
            w.Road("R2", "R3", ring);
            w.Road("R3", "R4", ring);
            w.Road("R4", "R1", ring);
        }
        w.Road("R2", "E");
        w.Road("R3", "N");
        w.Road("R4", "Wx");
        // Leg 1: east on a dual carriageway (name 77), left over a 60 m
        // connector and left again onto the other carriageway.
        for (auto [n, x, y] : std::vector<std::tuple<std::string, int, int>>{{"A", 4000, 0},
                                                                             {"B", 5000, 0},
                                                                             {"C", 6000, 0},
                                                                             {"D'", 6000, 54},
                                                                             {"B'", 5000, 54},
                                                                             {"A'", 4000, 54},
                                                                             {"G", 3000, 54}}) {
            w.Node(n, x, y);
        }
        // Each pair below is again in driving order: A to C runs east, and D' to G runs west on
        // the other carriageway.
        const Spec dual{.category = 2, .nameId = 77, .oneWay = true};
        w.Road("A", "B", dual);
        w.Road("B", "C", dual);
        w.Road("D'", "B'", dual);
        w.Road("B'", "A'", dual);
        w.Road("A'", "G", dual);
        // The connector has neither the name nor the one-way rule of the carriageways. Its 54
        // units come to about 60 m, at 1113 m for 1000 units.
        w.Road("B", "B'");
        // Leg 2: straight past a side road at L, left at M, back from Mn
        // on the same road, left again to N.
        for (auto [n, x, y] : std::vector<std::tuple<std::string, int, int>>{{"K", 10000, 0},
                                                                             {"L", 11000, 0},
                                                                             {"Ln", 11000, 1000},
                                                                             {"M", 12000, 0},
                                                                             {"Mn", 12000, 1000},
                                                                             {"Ms", 12000, -1000},
                                                                             {"Nn", 13000, 0}}) {
            w.Node(n, x, y);
        }
        w.Road("K", "L");
        w.Road("L", "Ln");
        w.Road("L", "M");
        w.Road("M", "Mn");
        w.Road("M", "Ms");
        w.Road("M", "Nn");
        // Both variants share the way in over S to R1. Right-hand traffic then passes R2 and R3
        // and leaves at R4; left-hand traffic passes R4 and leaves at R3.
        const std::vector<std::string> round =
            leftTraffic ? std::vector<std::string>{"P", "S", "R1", "R4", "R3", "N"}
                        : std::vector<std::string>{"P", "S", "R1", "R2", "R3", "R4", "Wx"};
        route = w.MakeRoute({round, {"A", "B", "B'", "A'", "G"}, {"K", "L", "M", "Mn", "M", "Nn"}},
                            leftTraffic);
    }
};

struct Expected {
    int32_t code;
    RoutePosition at;
};

TEST(RouteWalkerTest, ASyntheticRouteGivesItsManoeuvresOnce) {
    Synthetic s;
    Guide guide(s.world, *s.route);
    const std::vector<ManeuverInfo> met = guide.Drive();
    // In leg 0, the right turn at S ends segment 0, the ring is entered at the end of segment 1
    // and left at R4, the end of segment 4. The third exit gives code 5. In leg 1, the two left
    // turns around the connector merge into a single 15 at its far end. Leg 2 passes L in silence,
    // turns left at M, goes back at Mn (16) and turns left again at M. Code 21 closes the first
    // two legs and 18 the route.
    const std::vector<Expected> expected = {
        {100, {0, 0, 0}}, {2, {0, 0, 1}},    {5, {0, 0, 4}},  {21, {0, 0, 5}},   {15, {0, 1, 1}},
        {21, {0, 1, 3}},  {-100, {0, 2, 1}}, {16, {0, 2, 2}}, {-100, {0, 2, 3}}, {18, {0, 2, 4}},
    };
    ASSERT_EQ(met.size(), expected.size()) << ::testing::PrintToString(met);
    int32_t total = 0;
    for (size_t i = 0; i < met.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(met[i].code, expected[i].code);
        EXPECT_EQ(met[i].maneuver, expected[i].at);
        EXPECT_EQ(met[i].side, kSideRight);
        EXPECT_EQ(met[i].distanceM, met[i].legM);
        total += met[i].legM;
    }
    // The legs between manoeuvres have to join up without gap or overlap: a segment counted twice
    // or left out would shift this sum.
    EXPECT_EQ(total, s.route->PartAt(0)->GetLength()) << "every segment in one leg";
    EXPECT_EQ(met[4].start, (RoutePosition{0, 1, 0}));
    EXPECT_EQ(met[4].nameId, 77) << "the U-turn ends on the carriageway";
    // A to B is 1000 units, or 1113 m, and the connector adds 60 m. The first left turn, at B,
    // must not end a leg of its own.
    EXPECT_EQ(met[4].legM, 1113 + 60);
}

TEST(RouteWalkerTest, WalksCutShortAndFailedJunctionsCountEverySegmentOnce) {
    Synthetic whole;
    const std::vector<ManeuverInfo> expected = Guide(whole.world, *whole.route).Drive();
    // Checked first because an empty reference list would match an equally empty result below.
    ASSERT_EQ(expected.size(), 10u);
    // Even a budget of 0 has to get through the route, by way of the repeated calls in Drive. Each
    // budget has a new network and Guide, so neither the failures nor a half-finished walk carry
    // over.
    for (int32_t budget : {0, 1, 2}) {
        SCOPED_TRACE(budget);
        Synthetic cut;
        cut.world.failAt = {1, 2, 9, 40};
        Guide guide(cut.world, *cut.route, budget);
        EXPECT_EQ(guide.Drive(), expected);
    }
}

TEST(RouteWalkerTest, ASuspendedRoadLayerStopsTheWalkAtTheFirstJunction) {
    Synthetic s;
    s.world.layer.suspended = true;
    Guide guide(s.world, *s.route, 15);
    ManeuverInfo m;
    // Repeated calls without road data must leave the walk where it is, ready to go on, and not
    // report an error or step past the junction.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guide.finder.Find({0, 0, 0}, m), 0);
    EXPECT_EQ(guide.walker.GetState(), RouteWalker::kReady);
    EXPECT_EQ(guide.walker.Position(), (RoutePosition{0, 0, 0}));
    s.world.layer.suspended = false;
    ASSERT_EQ(guide.finder.Find({0, 0, 0}, m), 1);
    EXPECT_EQ(m.code, 100);
    // P to S is 1000 units, or 1113 m. The first segment must be counted once, although the walk
    // was tried three times before the layer came back.
    EXPECT_EQ(m.legM, 1113);
}

TEST(RouteWalkerTest, RoundaboutsInLeftHandTrafficTurnClockwise) {
    Synthetic s(true);
    const std::vector<ManeuverInfo> met = Guide(s.world, *s.route).Drive();
    ASSERT_GE(met.size(), 3u);
    EXPECT_EQ(met[1].code, 2);
    EXPECT_EQ(met[1].side, kSideLeft) << "the ring goes on to the right of the entry";
    // Clockwise from R1 the ring passes R4 (exit Wx) before leaving at R3.
    EXPECT_EQ(met[2].code, 4);
    EXPECT_EQ(met[2].maneuver, (RoutePosition{0, 0, 3}));
    for (const ManeuverInfo& m : met) EXPECT_EQ(m.side, kSideLeft);
}

TEST(RouteWalkerTest, LegEndsAndTurningBack) {
    GuidanceWorld w;
    w.Node("W", -1000, 0);
    w.Node("C", 0, 0);
    w.Node("E", 1000, 0);
    w.Node("F", 2000, 0);
    w.Node("N", 0, 1000);
    w.Road("W", "C");
    w.Road("C", "E");
    w.Road("E", "F");
    w.Road("C", "N");
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> legs;
        std::vector<Expected> expected;
    };
    // A leg end inside the route gives 21 and the last one 18. In the first case the side road at
    // C causes nothing, as the route runs straight on.
    const Case cases[] = {
        {"one leg straight through", {{"W", "C", "E", "F"}}, {{18, {0, 0, 2}}}},
        {"two via points",
         {{"W", "C"}, {"C", "E"}, {"E", "F"}},
         {{21, {0, 0, 0}}, {21, {0, 1, 0}}, {18, {0, 2, 0}}}},
        {"back on the same road", {{"W", "C", "W"}}, {{16, {0, 0, 0}}, {18, {0, 0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto route = w.MakeRoute(c.legs);
        const std::vector<ManeuverInfo> met = Guide(w, *route).Drive();
        ASSERT_EQ(met.size(), c.expected.size());
        for (size_t i = 0; i < met.size(); ++i) {
            EXPECT_EQ(met[i].code, c.expected[i].code);
            EXPECT_EQ(met[i].maneuver, c.expected[i].at);
        }
        const RouteLeg& first = *route->PartAt(0)->LegAt(0);
        // The first manoeuvre lies either on the last segment of leg 0, and its length is then
        // that of the whole leg, or earlier. The earlier case is the way back at C: segment 0 of
        // two, so only that segment counts.
        EXPECT_EQ(met[0].legM, met[0].maneuver.segment == first.GetSegmentCount() - 1
                                   ? first.GetLength()
                                   : first.GetSegment(0)->GetLength());
    }
}

TEST(RouteWalkerTest, TheFinderRemembersTheLastSixManoeuvres) {
    GuidanceWorld w;
    std::vector<std::vector<std::string>> legs;
    // Nine nodes give eight legs of one segment each, so every leg end is a manoeuvre: seven via
    // points and the arrival.
    for (int i = 0; i <= 8; ++i) {
        w.Node("V" + std::to_string(i), 1000 * i, 0);
        if (i > 0) {
            w.Road("V" + std::to_string(i - 1), "V" + std::to_string(i));
            legs.push_back({"V" + std::to_string(i - 1), "V" + std::to_string(i)});
        }
    }
    auto route = w.MakeRoute(legs);
    Guide guide(w, *route);
    EXPECT_EQ(guide.Drive().size(), 8u);
    const auto& kept = guide.finder.Remembered();
    ASSERT_EQ(kept.size(), 6u);
    // Eight were found and six are kept, the oldest going first, so the list starts with leg 2.
    EXPECT_EQ(kept.front().maneuver, (RoutePosition{0, 2, 0})) << "legs 0 and 1 dropped";
    EXPECT_EQ(kept.back().code, 18);
    ManeuverInfo m;
    EXPECT_EQ(guide.finder.Find({0, 0, 0}, m), 0) << "forgotten and the walk is over";
    guide.finder.Clear();
    EXPECT_TRUE(guide.finder.Remembered().empty());
}

TEST(RouteWalkerTest, PositionsStepOverLegAndPartEnds) {
    GuidanceWorld w;
    w.Node("X", 0, 0);
    w.Node("Y", 1000, 0);
    w.Node("Z", 2000, 0);
    w.Road("X", "Y");
    w.Road("Y", "Z");
    auto route = w.MakeRoute({{"X", "Y", "Z"}, {"Z", "Y"}});
    RouteGuidance g(route.get(), &w.layer);
    std::vector<RoutePosition> seen{{0, 0, 0}};
    // Begins at the start of the route, which is why that position is already in the list before
    // the first step.
    RoutePosition p;
    while (g.NextPosition(p) == 1) seen.push_back(p);
    EXPECT_EQ(seen, (std::vector<RoutePosition>{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}));
    // Stepping past the end also changes the position: part becomes -1, and a further step from
    // there returns 0. Callers must look at the result before they use the position.
    EXPECT_EQ(p.part, -1);
    EXPECT_EQ(g.NextPosition(p), 0);
    p = {0, 1, 0};
    // Going back over a leg boundary lands on the last segment of the leg before, not on its
    // first.
    EXPECT_EQ(g.PrevPosition(p), 1);
    EXPECT_EQ(p, (RoutePosition{0, 0, 1}));
    p = {0, 0, 0};
    EXPECT_EQ(g.PrevPosition(p), 0);
    EXPECT_EQ(p.part, -1);
}

}  // namespace

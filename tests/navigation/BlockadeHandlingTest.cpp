// The controller's handling of road closures over a drawn graph (A-B-C is
// one overview shortcut, the connector B-D stands for B-C and C-D), with
// calculations the test finishes by hand and the closure log of a real
// traffic manager: closures drained on idle ticks and before calculations,
// continuations queued for closures on the route or crossed by a route, the
// finished continuation, and the avoid-blockade switch.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "maprender/TrafficJamLayer.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "routing/BlockedRoadMap.h"
#include "routing/GraphRoute.h"
#include "routing/TrafficInfoManager.h"
#include "support/TempDeviceRoot.h"
#include "tests/navigation/NaviTestKit.h"
#include "tests/routing/LegWorld.h"

namespace {

using Events = std::vector<int32_t>;

// What the next calculation or continuation answers, and what the controller asked for. The router
// and its calculations hold a reference to the same Script, so a test can change the outcome while
// a calculation is already running.
struct Script {
    int state = kCalculationRunning;
    int result = kRouteFound;
    int failureBits = 0;
    // Handed out as a copy, so it stays set for later continuations until a test replaces it.
    std::map<uint32_t, uint8_t> collected;
    std::vector<uint32_t> routeEdges;
    std::vector<std::vector<uint32_t>> continuations;  // keys asked for
    bool refuseContinuation = false;
    // Not owned; Bench points it at the blockade set of its graph.
    BlockadeSet* blockades = nullptr;
};

// A calculation that does no work and has no thread. It reads the state from the script at each
// call, so it runs until the test writes kCalculationFinished there, and Wait returns at once with
// whatever the state is.
class ScriptedCalculation : public RouteCalculation {
public:
    explicit ScriptedCalculation(Script& s) : s_(s) {}
    int Start() override { return 1; }
    int StartContinuation() override { return 1; }
    int GetState() override { return s_.state; }
    int Wait() override { return s_.state; }
    int Cancel(bool) override { return kCalculationFinished; }
    int GetResultCode() override { return s_.state == kCalculationFinished ? s_.result : 0; }
    // Builds a new route at each call: one part with one leg, holding a segment for each scripted
    // edge in travel order. The edge ids are what closures are matched against; the length of 100
    // is the same for all of them.
    std::unique_ptr<Route> TakeResult() override {
        auto leg = std::make_unique<GraphRouteLeg>();
        for (uint32_t edge : s_.routeEdges) {
            EdgeSegment segment;
            segment.edgeId = static_cast<int32_t>(edge);
            segment.length = 100;
            leg->Segments().push_back(std::move(segment));
        }
        auto part = std::make_unique<GraphRoutePart>(nullptr, nullptr);
        part->AddLeg(std::move(leg), false);
        auto route = std::make_unique<GraphRoute>();
        route->AddPart(std::move(part));
        return route;
    }
    int FailureBits() const override { return s_.failureBits; }
    std::map<uint32_t, uint8_t> TakeCollectedRoads() override { return s_.collected; }

private:
    Script& s_;
};

class ScriptedRouter : public Router {
public:
    explicit ScriptedRouter(Script& s) : Router(nullptr), s_(s) {}
    std::unique_ptr<RouteCalculation> CreateCalculation(const std::vector<Waypoint>&,
                                                        const CalculationParams&,
                                                        std::unique_ptr<Route>) override {
        // Finish leaves the state at finished, so without this reset the next calculation would be
        // over as soon as it began.
        s_.state = kCalculationRunning;
        return std::make_unique<ScriptedCalculation>(s_);
    }
    std::unique_ptr<RouteCalculation> CreateContinuation(const uint32_t (&key)[2],
                                                         const CalculationParams& params,
                                                         int) override {
        // Continuations must be made with these parameters, whatever the request that led to them.
        EXPECT_EQ(params.mode, 100);
        EXPECT_EQ(params.avoidFerry, 1);
        // Noted before a refusal, so a refused continuation is recorded too.
        s_.continuations.push_back({key[0], key[1]});
        // As the graph router does: the key the continuation is for.
        if (s_.blockades != nullptr) s_.blockades->SetCurrentKey({key[0], key[1]});
        if (s_.refuseContinuation) return nullptr;
        s_.state = kCalculationRunning;
        return std::make_unique<ScriptedCalculation>(s_);
    }
    BlockadeSet* GetBlockadeSet() override { return s_.blockades; }
    std::string& GetStatistics(std::string& out) override { return out; }

private:
    Script& s_;
};

Location PointAt(int32_t x, int32_t y) {
    Location l = Location::MakePoint(true);
    l.x = x;
    l.y = y;
    return l;
}

AsciiGraphOptions Options() {
    AsciiGraphOptions o;
    o.ways = {{"main", "ABC"}};
    o.shortcuts = {"main"};
    return o;
}

GraphInputEdge Connector() {
    GraphInputEdge e;
    e.from = 1;  // B
    e.to = 3;    // D
    e.length = 800;
    e.oneWay = true;
    e.connector = true;
    return e;
}

// A queued request cut down to what the tests compare: its type and the first half of its road
// key. Type 3 is a continuation for the closed edge; 1 and 2 are route calculations, whose edge is
// 0.
struct Request {
    int32_t type;
    uint32_t edge;
    friend bool operator==(const Request&, const Request&) = default;
};

// A controller, its router, graph and traffic manager for one test or case.
class Bench {
public:
    // Sets up the folder, the script and the avoidance setting before the traffic manager and the
    // controller are made, then gives the controller a start and a destination so that
    // CalculateRoute can run. Avoidance is on in every Bench until a test changes it.
    Bench() {
        root_.MakeDir("\\addins");
        script_.blockades = &world_.Blockades();
        script_.routeEdges = {Edge('A', 'B'), Edge('B', 'C'), Edge('C', 'D')};
        settings_.SetInt(SettingSection::Map, SettingKey::MapAvoidBlockade, 1);
        TrafficManagerSetup setup;
        setup.settings = &settings_;
        setup.addinsFolder = "\\addins";
        traffic_ = std::make_unique<TrafficInfoManager>(setup);
        nav_ = std::make_unique<NavigationController>(settings_, timers_, &env_,
                                                      std::make_unique<ScriptedRouter>(script_));
        nav_->SetTrafficManager(traffic_.get());
        nav_->AddListener(&listener_);
        EXPECT_EQ(nav_->SetStart(PointAt(1000000, 0)), 1);
        EXPECT_EQ(nav_->SetDestination(PointAt(1020000, 0)), 1);
    }
    // The controller was given pointers to the traffic manager, the listener and the environment,
    // so it goes while they still exist.
    ~Bench() { nav_.reset(); }

    uint32_t Edge(char a, char b) const { return world_.Edge(a, b); }
    // Writes to the table the traffic layer shares, behind the controller's back. The blockade set
    // learns of it only when the controller drains the log, in CheckNewBlockades or before a
    // calculation.
    void Close(uint32_t edge) { BlockedRoadMap(traffic_->Layer()->SharedTable()).Add(edge, 0); }
    void Open(uint32_t edge) { BlockedRoadMap(traffic_->Layer()->SharedTable()).Remove(edge, 0); }

    void Tick() {
        // One millisecond more than the controller's interval, so its timer is due when the queue
        // is dispatched.
        clock_.Advance(NavigationController::kTimerMs + 1);
        timers_.Dispatch();
    }
    // Ends the running calculation. The script alone tells the controller nothing; the tick makes
    // it poll the state, fetch the result and queue what follows.
    void Finish(int result) {
        script_.result = result;
        script_.state = kCalculationFinished;
        Tick();
    }
    // A route A-B-C-D shown without guidance (state 6).
    void Route() {
        ASSERT_EQ(nav_->CalculateRoute(false), 1);
        Finish(kRouteFound);
        ASSERT_NE(nav_->GetRoute(), nullptr);
        // Drops the events of this calculation, so a test sees only what comes after the route.
        listener_.Take();
    }
    std::vector<Request> Requests() const {
        std::vector<Request> out;
        for (const auto& r : nav_->Requests()) out.push_back({r.type, r.roadKey[0]});
        return out;
    }

    // Members are built in this order and destroyed in reverse. The device root and the scoped
    // clock come before the settings and timers that work under them, and the graph before the
    // script that points into it.
    TempDeviceRoot root_;
    platform::ManualClock clock_;
    platform::ScopedClock scoped_{clock_};
    SettingsStore settings_{"\\trovika.opt", "\\default.opt"};
    TimerQueue timers_;
    ScriptedNaviEnvironment env_;
    LegWorld world_{"A---B---C---D\n", Options(), {Connector()}};
    Script script_;
    RecordingNaviListener listener_;
    std::unique_ptr<TrafficInfoManager> traffic_;
    std::unique_ptr<NavigationController> nav_;
};

// Each case closes or reopens edges after a route exists, has the controller check, and compares
// the queue in order. With two closures C-D is closed first, yet the continuation is for A-B,
// which comes first on the route. The calculation behind it has type 1 in state 6 and type 2 in
// state 8, while guiding.
TEST(BlockadeHandlingTest, ANewClosureOnTheRouteQueuesAContinuationForTheFirstOneOnly) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, char>> close;
        std::vector<std::pair<char, char>> reopen;  // closed before the route
        bool avoid;
        int state;  // of the controller when the closures come
        std::vector<std::pair<char, char>> continuation;
        int32_t calculation;  // type of the request after it; 0 none
    };
    const Case cases[] = {
        {"off the route: the connector", {{'B', 'D'}}, {}, true, 6, {}, 0},
        {"reopened on the route", {}, {{'C', 'D'}}, true, 6, {}, 0},
        {"two on the route", {{'C', 'D'}, {'A', 'B'}}, {}, true, 6, {{'A', 'B'}}, 1},
        {"one on the route while guiding", {{'B', 'C'}}, {}, true, 8, {{'B', 'C'}}, 2},
        {"setting off", {{'A', 'B'}}, {}, false, 6, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench t;
        auto edge = [&](std::pair<char, char> e) {
            // The connector is not drawn in the graph, so it is looked up as the first extra edge
            // and not by its letters.
            return e.first == 'B' && e.second == 'D' ? t.world_.Extra(0)
                                                     : t.Edge(e.first, e.second);
        };
        // A GPS start with the GPS in use makes Route end in state 8 instead of 6.
        if (c.state == 8) {
            ASSERT_EQ(t.nav_->SetStart(GpsLocation()), 1);
            t.settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
        }
        for (auto e : c.reopen)
            t.world_.Blockades().ApplyChanges({{{edge(e), 0}, BlockadeSet::kAdded}});
        t.Route();
        ASSERT_EQ(t.nav_->State(), c.state);
        // Written to the settings directly, because SetAvoidBlockade can start a calculation of
        // its own once a route exists.
        t.settings_.SetInt(SettingSection::Map, SettingKey::MapAvoidBlockade, c.avoid ? 1 : 0);
        for (auto e : c.reopen) t.Open(edge(e));
        for (auto e : c.close) t.Close(edge(e));
        // Called directly and not through a tick: queued requests are taken up on a tick, so here
        // they can still be read.
        t.nav_->CheckNewBlockades();
        // The log is drained and reaches the blockade set in every case.
        EXPECT_EQ(BlockedRoadMap(t.traffic_->Layer()->SharedTable()).Size(), 0u);
        for (auto e : c.close) EXPECT_TRUE(t.world_.Blockades().IsBlocked(edge(e)));
        for (auto e : c.reopen) EXPECT_FALSE(t.world_.Blockades().IsBlocked(edge(e)));
        std::vector<Request> queued;
        // The continuation comes before the calculation, which is to use the detour it finds.
        for (auto e : c.continuation) queued.push_back({3, edge(e)});
        if (c.calculation != 0) queued.push_back({c.calculation, 0});
        EXPECT_EQ(t.Requests(), queued);
    }
}

TEST(BlockadeHandlingTest, AClosureInsideAShortcutDrainedBeforeACalculationMakesItsRouteDetour) {
    Bench t;
    // Closed before the calculation starts: the drain also closes the
    // overview shortcut that holds the edge.
    t.Close(t.Edge('B', 'C'));
    ASSERT_EQ(t.nav_->CalculateRoute(false), 1);
    EXPECT_EQ(BlockedRoadMap(t.traffic_->Layer()->SharedTable()).Size(), 0u);
    EXPECT_TRUE(t.world_.Blockades().IsBlocked(t.world_.Shortcut(0)));
    // The connector stands for B-C as well, so it is closed along with the shortcut.
    EXPECT_TRUE(t.world_.Blockades().IsBlocked(t.world_.Extra(0)));
    // The calculation's legs ran over the shortcut and found it closed.
    EXPECT_TRUE(t.world_.Blockades().PathCrossesBlockade({t.world_.Shortcut(0), t.Edge('C', 'D')}));
    t.Finish(kRouteCrossesBlockade);
    EXPECT_EQ(t.nav_->ResultCode(), kRouteCrossesBlockade);
    EXPECT_EQ(t.Requests(), (std::vector<Request>{{3, t.world_.Shortcut(0)}, {1, 0}}));
    t.listener_.Take();

    // The continuation runs on the next tick, announcing only 9.
    t.Tick();
    EXPECT_EQ(t.listener_.Take(), Events({9}));
    ASSERT_EQ(t.script_.continuations.size(), 1u);
    EXPECT_EQ(t.script_.continuations[0][0], t.world_.Shortcut(0));
    // Read when the continuation finishes. The roads then wait as one merge and enter the graph
    // only when the next calculation starts.
    t.script_.collected = {{t.Edge('A', 'B'), 3}};
    t.Finish(kRouteFound);
    EXPECT_EQ(t.listener_.Take(), Events({}));
    EXPECT_EQ(t.nav_->State(), 9);
    EXPECT_TRUE(t.world_.Blockades().IsProcessed({t.world_.Shortcut(0), 0}));
    EXPECT_EQ(t.world_.Blockades().Merges().size(), 1u);
    // The queued calculation follows, and the detour goes into the graph.
    t.Tick();
    EXPECT_EQ(t.listener_.Take(), Events({1}));
    EXPECT_TRUE(t.world_.Blockades().Merges().empty());
    // Crossing nothing new queues nothing more.
    t.Finish(kRouteCrossesBlockade);
    EXPECT_TRUE(t.nav_->Requests().empty());
}

// All cases offer the same collected road, so only the refusal and the failure bits decide whether
// it is stored: bits 15 store nothing, bits 3 store one merge although the result is still a
// failure.
TEST(BlockadeHandlingTest, FailedContinuationsHandOverNothingOrOnlyWhatTheyCollected) {
    Bench t;
    struct Case {
        const char* name;
        bool refuse;
        int result;
        int failureBits;
        bool stored;
    };
    const Case cases[] = {
        {"not made", true, 0, 0, false},
        {"no detour could be set up", false, kRouteFailed, 15, false},
        {"some detours failed", false, kRouteFailed, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.script_.refuseContinuation = c.refuse;
        t.script_.failureBits = c.failureBits;
        t.script_.collected = {{t.Edge('A', 'B'), 1}};
        const uint32_t key[2] = {t.Edge('C', 'D'), 0};
        t.world_.Blockades().SetCurrentKey({key[0], key[1]});
        t.listener_.Take();
        EXPECT_EQ(t.nav_->StartBlockadeContinuation(key), c.refuse ? 0 : 1);
        // Event 9 is sent even when the router makes no continuation.
        EXPECT_EQ(t.listener_.Take(), Events({9}));
        // After a refusal nothing is running that could be finished.
        if (!c.refuse) t.Finish(c.result);
        EXPECT_EQ(t.nav_->ResultCode(), kRouteFailed);
        EXPECT_EQ(t.world_.Blockades().Merges().size(), c.stored ? 1u : 0u);
        // Empties the merges, since all cases share one Bench and the next one counts its own.
        t.world_.Blockades().ApplyMerges();
    }
}

// Bench starts with avoidance on, so the first call changes nothing. The value goes to 0 without a
// route, stays 0 with one, and only the last step, from 0 to 1 with a route, has both conditions
// for a new calculation.
TEST(BlockadeHandlingTest, SwitchingAvoidanceCalculatesAgainOnlyWhenItChangesAndARouteExists) {
    Bench t;
    t.nav_->SetAvoidBlockade(1);
    EXPECT_EQ(t.listener_.Take(), Events({}));
    t.nav_->SetAvoidBlockade(0);
    EXPECT_EQ(t.nav_->AvoidBlockades(), 0);
    EXPECT_EQ(t.listener_.Take(), Events({})) << "no route: only stored";
    t.Route();
    t.nav_->SetAvoidBlockade(0);
    EXPECT_EQ(t.listener_.Take(), Events({}));
    t.nav_->SetAvoidBlockade(1);
    EXPECT_EQ(t.listener_.Take(), Events({10, 11, 1})) << "state 6: a new calculation";
}

}  // namespace

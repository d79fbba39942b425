// The controller over a router whose calculations finish when the test says
// so: route points, the event sequences, the request queue, failures and
// the parameters of calculations and recalculations.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "support/TempDeviceRoot.h"
#include "tests/navigation/GuidanceWorld.h"
#include "tests/navigation/NaviTestKit.h"

namespace {

using NavigationControllerEvents = std::vector<int32_t>;

// Shared between the test and the calculations it scripts.
struct ControllerScript {
    // One script serves every calculation of a test. CreateCalculation sets this back to running,
    // so a calculation stays unfinished until the test calls Finish.
    int state = kCalculationRunning;  // what GetState answers
    // Read only once the state is finished; until then GetResultCode answers 0.
    int result = kRouteFound;
    // Counts the calculations handed out, so a refused one is not in it.
    int created = 0;
    int cancels = 0;
    bool refuse = false;  // CreateCalculation answers null
    std::vector<Waypoint> waypoints;
    CalculationParams params;
    bool hadPrevious = false;
    // Supplies the route that TakeResult builds; the fixture sets it before the controller exists.
    GuidanceWorld* world = nullptr;
};

// Runs nothing by itself: each answer is read from the script at the moment of the call, which
// lets a test decide between two ticks how the calculation ends.
class ControllerCalculation : public RouteCalculation {
public:
    explicit ControllerCalculation(ControllerScript& s) : s_(s) {}
    int Start() override { return 1; }
    int StartContinuation() override { return 1; }
    int GetState() override { return s_.state; }
    int Wait() override { return s_.state; }
    // Only counts and reports the calculation as finished. The script's state is left as it is, so
    // a controller that went on polling a cancelled calculation would see it still running.
    int Cancel(bool) override {
        ++s_.cancels;
        return kCalculationFinished;
    }
    int GetResultCode() override { return s_.state == kCalculationFinished ? s_.result : 0; }
    std::unique_ptr<Route> TakeResult() override {
        if (s_.result != kRouteFound) return nullptr;
        // The result is the same single-leg route whatever waypoints were asked for, so it has no
        // via point and the places in the tests need not lie on the roads.
        return s_.world->MakeRoute({{"a", "b", "c"}});
    }

private:
    ControllerScript& s_;
};

// Stands in for the real router and records what the controller asks for. The recording comes
// before the refusal, so the waypoints and parameters of a refused request can be read too.
class ControllerRouter : public Router {
public:
    explicit ControllerRouter(ControllerScript& s) : Router(nullptr), s_(s) {}
    std::unique_ptr<RouteCalculation> CreateCalculation(const std::vector<Waypoint>& waypoints,
                                                        const CalculationParams& params,
                                                        std::unique_ptr<Route> previous) override {
        s_.waypoints = waypoints;
        s_.params = params;
        // Only the fact that a route was handed over is kept; the route itself is destroyed when
        // the call ends, as the calculation does not take it.
        s_.hadPrevious = previous != nullptr;
        if (s_.refuse) return nullptr;
        ++s_.created;
        // Without this the state left by the last Finish would make the new calculation look
        // finished at its first tick.
        s_.state = kCalculationRunning;
        return std::make_unique<ControllerCalculation>(s_);
    }
    std::unique_ptr<RouteCalculation> CreateContinuation(const uint32_t (&)[2],
                                                         const CalculationParams&, int) override {
        return nullptr;
    }
    std::string& GetStatistics(std::string& out) override { return out; }

private:
    ControllerScript& s_;
};

// Coordinates are millionths of a degree, ten times finer than GuidanceWorld's units. The
// controller treats 0,0 as an empty place, so tests that need a valid one use other values.
Location PlaceAt(int32_t x, int32_t y, bool exact = true) {
    Location l = Location::MakePoint(exact);
    l.x = x;
    l.y = y;
    return l;
}

// Holds everything the controller works with. The controller is the last member and is also reset
// in the destructor, so it ends while its settings, timers, environment, script and listener still
// exist.
class NavigationControllerTest : public ::testing::Test {
protected:
    NavigationControllerTest() {
        world_.Node("a", 0, 0);
        world_.Node("b", 1000, 0);
        world_.Node("c", 2000, 0);
        world_.Road("a", "b");
        world_.Road("b", "c");
        script_.world = &world_;
        nav_ = std::make_unique<NavigationController>(settings_, timers_, &env_,
                                                      std::make_unique<ControllerRouter>(script_));
        nav_->AddListener(&listener_);
        // If the listener were kept twice, each event would show up twice in the sequences the
        // tests compare.
        nav_->AddListener(&listener_);  // kept once
    }
    ~NavigationControllerTest() override { nav_.reset(); }

    // Moves the manual clock 1 ms past the timer's period so that the timer is due, then lets the
    // queue run it. Nothing happens in the controller's timer between calls, which makes the
    // sequences exact.
    void Tick() {
        clock_.Advance(NavigationController::kTimerMs + 1);
        timers_.Dispatch();
    }
    // Ends the scripted calculation and runs the one tick in which the controller collects it.
    // With no calculation under way it is just a tick.
    void Finish(int result = kRouteFound) {
        script_.result = result;
        script_.state = kCalculationFinished;
        Tick();
    }
    // A fixed start and a destination.
    void FixedEnds() {
        ASSERT_EQ(nav_->SetStart(PlaceAt(1000000, 0)), 1);
        ASSERT_EQ(nav_->SetDestination(PlaceAt(1020000, 0)), 1);
    }

    TempDeviceRoot root_;
    platform::ManualClock clock_;
    platform::ScopedClock scoped_{clock_};
    SettingsStore settings_{"\\trovika.opt", "\\default.opt"};
    TimerQueue timers_;
    ScriptedNaviEnvironment env_;
    GuidanceWorld world_;
    ControllerScript script_;
    RecordingNaviListener listener_;
    std::unique_ptr<NavigationController> nav_;
};

TEST_F(NavigationControllerTest, RoutePointsKeepEightViaPointsAndRefuseEmptyPlaces) {
    EXPECT_EQ(nav_->GetStart().kind, kLocationGps);
    EXPECT_EQ(nav_->GetStart().name, "T77");
    EXPECT_TRUE(nav_->GetDestination().IsEmpty());
    EXPECT_EQ(nav_->GetDestination().name, "T79");

    EXPECT_EQ(nav_->SetStart(GpsLocation()), 1) << "the GPS position is never empty";
    EXPECT_EQ(nav_->SetStart(PlaceAt(0, 0)), 0);
    EXPECT_EQ(nav_->SetDestination(PlaceAt(0, 0)), 0);
    EXPECT_EQ(nav_->AddViaPoint(PlaceAt(0, 0)), 0);
    // Drops messages from the refusals above, so that the count below covers the ninth via point
    // alone.
    env_.messages.clear();

    // Even numbers are exact places and odd ones are not, which gives the four exact via points
    // counted below.
    for (int i = 1; i <= 8; ++i) ASSERT_EQ(nav_->AddViaPoint(PlaceAt(i, i, i % 2 == 0)), 1);
    EXPECT_EQ(nav_->AddViaPoint(PlaceAt(9, 9)), 0);
    EXPECT_EQ(nav_->ViaPointCount(), 8);
    ASSERT_EQ(env_.messages.size(), 1u);
    EXPECT_EQ(env_.messages[0], std::make_pair(463, 462));
    EXPECT_EQ(nav_->CountExactViaPoints(), 4);

    // The first point cannot go up nor the last one down; both calls answer 0 and leave the order
    // alone.
    EXPECT_EQ(nav_->MoveViaPointUp(0), 0);
    EXPECT_EQ(nav_->MoveViaPointDown(7), 0);
    EXPECT_EQ(nav_->MoveViaPointUp(1), 1);
    EXPECT_EQ(nav_->GetViaPoint(0).x, 2);
    EXPECT_EQ(nav_->MoveViaPointDown(0), 1);
    EXPECT_EQ(nav_->GetViaPoint(0).x, 1);
    // With eight points the valid indexes are 0 to 7. One past either end gives an empty place
    // instead of failing.
    EXPECT_TRUE(nav_->GetViaPoint(8).IsEmpty());
    EXPECT_TRUE(nav_->GetViaPoint(-1).IsEmpty());

    EXPECT_EQ(nav_->RemoveViaPoint(PlaceAt(42, 42)), 0);
    // Point 3 was added as inexact and is looked up here as exact, so the match does not depend on
    // that flag.
    EXPECT_EQ(nav_->RemoveViaPoint(PlaceAt(3, 3)), 1);
    EXPECT_EQ(nav_->ViaPointCount(), 7);
    const int changes = listener_.pointChanges;
    EXPECT_EQ(nav_->RemoveViaPointAt(0, false), 1);
    EXPECT_FALSE(nav_->PointsChanged()) << "a reached via point is no change of the points";
    EXPECT_EQ(listener_.pointChanges, changes + 1);
    // Six points are left, with indexes 0 to 5, so 6 is refused.
    EXPECT_EQ(nav_->RemoveViaPointAt(6, true), 0);

    nav_->ClearRoutePoints(false);
    EXPECT_EQ(nav_->ViaPointCount(), 0);
    EXPECT_EQ(nav_->GetStart().kind, kLocationGps);
}

TEST_F(NavigationControllerTest, EventSequencesOfASession) {
    FixedEnds();
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({1}));
    Tick();
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({})) << "still running";
    Finish();
    // The tick that collects a found route reports 5 and then the new state: 6 here, 7 after
    // CalculateRoute(true), and 8 when the start is the GPS position and GPS is in use.
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({5, 6}));
    ASSERT_NE(nav_->GetRoute(), nullptr);
    ASSERT_NE(nav_->GetNaviInfo(), nullptr);
    EXPECT_FALSE(nav_->PointsChanged());

    ASSERT_EQ(nav_->CalculateRoute(true), 1);
    Finish();
    // A route already exists, so its removal, 10 and 11, is announced before the new calculation
    // starts with 1.
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({10, 11, 1, 5, 7}));

    ASSERT_EQ(nav_->SetStart(GpsLocation()), 1);
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    Finish();
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({10, 11, 1, 5, 8}));
    EXPECT_EQ(nav_->State(), 8);

    ASSERT_EQ(nav_->Recalculate(150), 1);
    EXPECT_TRUE(script_.hadPrevious) << "the kept route goes to the calculation";
    Finish();
    // A recalculation hands the old route on instead of dropping it, so 11 is absent and 9 takes
    // the place of 1.
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({10, 10, 9, 5, 8}));

    nav_->StopNavigation(true, true);
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({10, 11}));
    EXPECT_EQ(nav_->GetRoute(), nullptr);
    EXPECT_EQ(nav_->GetNaviInfo(), nullptr);
    // The state is the number of the last event, here the end of the removal.
    EXPECT_EQ(nav_->State(), 11);
}

TEST_F(NavigationControllerTest, RequestsWhileACalculationRunsWaitForItToBeCollected) {
    FixedEnds();
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    // While a calculation runs, a request answers 0 and is queued. Here 0 means not started yet,
    // not failed.
    EXPECT_EQ(nav_->CalculateRoute(true), 0);
    EXPECT_EQ(nav_->Recalculate(120), 0);
    ASSERT_EQ(nav_->Requests().size(), 2u);
    listener_.Take();

    Finish();  // collects the first
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({5, 6}));
    // The tick that collects a result does not also start a queued request, so the count is still
    // 1 and the queue needs another tick.
    EXPECT_EQ(script_.created, 1);
    Tick();  // the queued calculation, one request per tick
    EXPECT_EQ(script_.created, 2);
    EXPECT_EQ(nav_->Requests().size(), 1u);
    // The first route has been collected by now, so the queued calculation announces its removal
    // just as a direct call would.
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({10, 11, 1}));
    Finish();
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({5, 7}));
    Tick();
    // The queued recalculation gives the same sequence as a direct one and leaves the queue empty.
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({10, 10, 9}));
    EXPECT_TRUE(nav_->Requests().empty());
}

TEST_F(NavigationControllerTest, FailuresAndCancellations) {
    FixedEnds();
    script_.refuse = true;
    EXPECT_EQ(nav_->CalculateRoute(false), 0);
    // The start is announced before the router is asked, so a refusal gives 1 followed by the
    // failure event 2, all within the call.
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({1, 2}));
    script_.refuse = false;

    struct Case {
        const char* name;
        int result;
        NavigationControllerEvents events;
        int state;
    };
    // A cancelled calculation ends without an event, so the state stays at 1 from the start. The
    // other two move it to their own event number.
    const Case cases[] = {
        {"failed", kRouteFailed, {2}, 2},
        {"no graph", kRouteNoGraph, {3}, 3},
        {"cancelled", kRouteCancelled, {}, 1},
        {"cancelled by force", kRouteCancelledByForce, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(nav_->CalculateRoute(false), 1);
        // Takes away the events of the start, leaving only what the collection reports.
        listener_.Take();
        Finish(c.result);
        EXPECT_EQ(listener_.Take(), c.events);
        EXPECT_EQ(nav_->State(), c.state);
        EXPECT_EQ(nav_->ResultCode(), c.result);
        EXPECT_EQ(nav_->GetRoute(), nullptr);
    }

    nav_->ClearRoutePoints(true);
    ASSERT_EQ(nav_->SetStart(PlaceAt(5, 5)), 1);
    // With nowhere to go the call ends before announcing anything, unlike the refused calculation
    // above, which reports 1 and 2.
    EXPECT_EQ(nav_->CalculateRoute(false), 0) << "no destination, no via point";
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({}));
}

TEST_F(NavigationControllerTest, StoppingAnnouncesTheCalculationAlwaysAndAKeptRouteOnlyAsRemoving) {
    FixedEnds();
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    listener_.Take();
    nav_->StopNavigation(false, false);
    // No route exists yet, but stopping a running calculation still reports both 10 and 11.
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({10, 11}));
    EXPECT_EQ(script_.cancels, 1);
    EXPECT_FALSE(nav_->Calculating());
    Tick();
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({})) << "nothing left to collect";

    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    Finish();
    listener_.Take();
    nav_->StopNavigation(false, false);
    // The route stays, so 11 does not follow. The guidance ends all the same, and GetNaviInfo
    // answers null while GetRoute does not.
    EXPECT_EQ(listener_.Take(), NavigationControllerEvents({10}));
    EXPECT_NE(nav_->GetRoute(), nullptr) << "kept";
    EXPECT_EQ(nav_->GetNaviInfo(), nullptr);
}

// A listener told that the route is being removed still reads the route's
// guidance, whichever way the route goes: a new calculation, a recalculation
// or a stop.
TEST_F(NavigationControllerTest, ListenersOfTheRouteBeingRemovedCanStillReadItsGuidance) {
    // Asks for the guidance from inside the event, the only moment at which the order of telling
    // and removing can be seen.
    struct GuidanceReader : NaviListener {
        NavigationController* nav = nullptr;
        std::vector<int32_t> viaPointsAhead;  // -1: no guidance to read
        void OnNaviEvent(Navigator&, int32_t event) override {
            if (event != kNaviRouteRemoving) return;
            const NaviInfoModel* info = nav->GetNaviInfo();
            viaPointsAhead.push_back(info != nullptr ? info->GetViaPointsAhead() : -1);
        }
        void OnRoutePointsChanged(Navigator&) override {}
    } reader;
    reader.nav = nav_.get();
    nav_->AddListener(&reader);
    FixedEnds();

    const struct {
        const char* name;
        void (*remove)(NavigationController&);
    } ways[] = {
        {"a new calculation", [](NavigationController& n) { n.CalculateRoute(false); }},
        {"a recalculation", [](NavigationController& n) { n.Recalculate(150); }},
        {"a stop", [](NavigationController& n) { n.StopNavigation(true, true); }},
    };
    // Each pass first calculates and collects a route, so that each way of removing it has both a
    // route and its guidance to take away.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(nav_->CalculateRoute(false), 1);
        Finish();
        ASSERT_NE(nav_->GetNaviInfo(), nullptr);
        // The calculation at the top of the pass may itself have replaced a route and left notices
        // here; only those of the way under test count.
        reader.viaPointsAhead.clear();
        way.remove(*nav_);
        ASSERT_FALSE(reader.viaPointsAhead.empty());
        // The route has one leg and so no via points: 0 is a real answer from the guidance and -1
        // would mean it had gone. Only the first notice is checked.
        EXPECT_EQ(reader.viaPointsAhead.front(), 0) << "the guidance was gone when told";
        // Collects the calculation that two of the ways leave running. Otherwise the next pass
        // would have its request queued and get 0.
        Finish();
    }
    // The reader is local to the test while the controller lives on in the fixture, so it must be
    // taken off the list before it goes out of scope.
    nav_->RemoveListener(&reader);
}

TEST_F(NavigationControllerTest, AnEmptyDestinationTakesTheLastViaPoint) {
    ASSERT_EQ(nav_->SetStart(PlaceAt(7, 7)), 1);
    ASSERT_EQ(nav_->AddViaPoint(PlaceAt(1, 1, false)), 1);
    ASSERT_EQ(nav_->AddViaPoint(PlaceAt(2, 2)), 1);
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    // The last via point moves to the destination and is not copied, which leaves one via point
    // and three waypoints: start, via point, destination.
    EXPECT_EQ(nav_->GetDestination().x, 2);
    EXPECT_EQ(nav_->ViaPointCount(), 1);
    ASSERT_EQ(script_.waypoints.size(), 3u);
    EXPECT_EQ(script_.waypoints[1].loose, 1) << "an inexact via point is loose";
    EXPECT_EQ(script_.waypoints[2].loose, 0);
    EXPECT_EQ(script_.waypoints[0].type, Waypoint::kFixedPoint);
    // The product is formed in single precision and widened afterwards. The same product in double
    // precision would differ by more than this comparison allows.
    EXPECT_DOUBLE_EQ(script_.waypoints[0].longitude, double(7.0f * 1e-6f));
}

TEST_F(NavigationControllerTest, ParametersFollowTheVehicleSetting) {
    struct Case {
        int setting;
        int routeType;
        int vehicle;
        int carFlag;
    };
    // Setting 7 gives the same parameters as setting 0, and setting 10 is the only one here with
    // route type 3.
    const Case cases[] = {{0, 2, 1, 1}, {1, 2, 0, 0}, {2, 2, 5, 0}, {10, 3, 0, 0}, {7, 2, 1, 1}};
    FixedEnds();
    settings_.SetInt(SettingSection::Route, SettingKey::AvoidFerry, 1);
    settings_.SetInt(SettingSection::Route, SettingKey::RouteMode, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        settings_.SetInt(SettingSection::Route, SettingKey::RouteVehicle, c.setting);
        ASSERT_EQ(nav_->CalculateRoute(false), 1);
        // CalculateRoute asks the router within the call, so the parameters can be read without a
        // tick.
        EXPECT_EQ(script_.params.routeType, c.routeType);
        EXPECT_EQ(script_.params.vehicle, c.vehicle);
        EXPECT_EQ(script_.params.carFlag, c.carFlag);
        EXPECT_EQ(script_.params.avoidFerry, 1);
        EXPECT_EQ(script_.params.mode, 40);
        EXPECT_EQ(script_.params.rejoin, 1);
        // Ends the running calculation; if it were left, the next request would be queued and
        // answer 0.
        nav_->StopNavigation(true, true);
    }
}

TEST_F(NavigationControllerTest, TheGpsStartCarriesTheCourseOnlyWithAFixAndSpeed) {
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
    // No start is set, as a new controller already starts at the GPS position.
    ASSERT_EQ(nav_->SetDestination(PlaceAt(1020000, 0)), 1);
    env_.longitude = 1000000;
    env_.latitude = 2000000;
    env_.course = 0;  // north: 90 degrees counter-clockwise from east
    struct Case {
        const char* name;
        bool open;
        int fix;
        int speed;
        int type;
        int heading;
    };
    // A fix and an open port make the start a GPS position, and speed decides whether the course
    // is used: 30 gives heading 90, while 4 gives -1000 for no heading. Without either of the
    // first two the start is a fixed point.
    const Case cases[] = {
        {"fix and speed", true, 1, 30, Waypoint::kGpsPosition, 90},
        {"slow", true, 2, 4, Waypoint::kGpsPosition, -1000},
        {"no fix", true, 0, 30, Waypoint::kFixedPoint, -1000},
        {"port closed", false, 1, 30, Waypoint::kFixedPoint, -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_.portOpen = c.open;
        env_.fixState = c.fix;
        env_.speed = c.speed;
        ASSERT_EQ(nav_->CalculateRoute(false), 1);
        EXPECT_EQ(script_.waypoints[0].type, c.type);
        EXPECT_EQ(script_.waypoints[0].heading, c.heading);
        // Holds for all the cases, even with no fix or with the port closed: the coordinates are
        // taken from the receiver and only the type and heading change.
        EXPECT_EQ(nav_->GetStart().x, 1000000) << "the GPS start moves to the receiver";
        nav_->StopNavigation(true, true);
    }
}

TEST_F(NavigationControllerTest, RecalculationRejoinSettings) {
    FixedEnds();
    // Leaves the controller with a collected route, which Recalculate needs as the route to leave.
    auto guide = [&] {
        ASSERT_EQ(nav_->CalculateRoute(false), 1);
        Finish();
    };
    // Without a road layer every rating starts from 20 (few roads) + 10
    // (hardly travelled) + 5 per jump in a row.
    struct Case {
        const char* name;
        int jumpOn;
        int jumpDistance;
        int offRoute;
        int rejoin;
        bool previous;
    };
    // The expected values fit the jump distance, or 2 when it is 0 or 99, plus 8 at rating 2: 5 +
    // 8 = 13 and 2 + 8 = 10, against 5 and 2 at rating 1. Being far away gives 100 but still
    // passes the old route on.
    const Case cases[] = {
        {"rating 2", 1, 5, 150, 13, true},
        {"rating 2, distance out of range", 1, 99, 150, 10, true},
        {"rating 2, distance 0", 1, 0, 150, 10, true},
        {"route deleted: rating 1", 0, 5, 150, 5, false},
        {"rating 1, distance out of range", 0, 0, 150, 2, false},
        {"distance 0 deletes the route", 1, 5, 0, 5, false},
        {"far away never re-joins", 1, 5, 30001, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guide();
        settings_.SetInt(SettingSection::JumpRoute, SettingKey::JumpRouteOn, c.jumpOn);
        settings_.SetInt(SettingSection::JumpRoute, SettingKey::JumpRouteDistance, c.jumpDistance);
        const int before = nav_->JumpCounter();
        ASSERT_EQ(nav_->Recalculate(c.offRoute), 1);
        EXPECT_EQ(script_.params.rejoin, c.rejoin);
        EXPECT_EQ(script_.hadPrevious, c.previous);
        // A recalculation from far away is not a jump, so it must leave the count of jumps in a
        // row untouched.
        if (c.offRoute > NavigationController::kFarRecalculationM) {
            EXPECT_EQ(nav_->JumpCounter(), before);
        }
        // The fixed start is not used again: a recalculation begins at the receiver's position,
        // here even with the port closed.
        EXPECT_EQ(script_.waypoints[0].type, Waypoint::kGpsPosition);
        nav_->StopNavigation(true, true);
    }

    // Jumps in a row raise the score until re-joining is given up.
    settings_.SetInt(SettingSection::JumpRoute, SettingKey::JumpRouteOn, 1);
    settings_.SetInt(SettingSection::JumpRoute, SettingKey::JumpRouteDistance, 5);
    guide();
    int givenUp = 0;
    // The counter is read in each pass because the cases above may have moved it. At 8 the score
    // is 30 + 40 = 70, which still re-joins; at 9 it is 75, which gives up and sets the counter to
    // 0. From a start of 0, eleven passes reach that point once.
    for (int i = 0; i < 11; ++i) {
        const int counter = nav_->JumpCounter();
        ASSERT_EQ(nav_->Recalculate(150), 1);
        // 30 + 5 x counter above 70 gives up.
        EXPECT_EQ(script_.params.rejoin, counter >= 9 ? 100 : 13) << counter;
        EXPECT_EQ(nav_->JumpCounter(), counter >= 9 ? 0 : counter + 1);
        givenUp += script_.params.rejoin == 100 ? 1 : 0;
        // Collects the new route so that the next recalculation starts at once instead of being
        // queued.
        Finish();
    }
    EXPECT_EQ(givenUp, 1);
}

TEST_F(NavigationControllerTest, ACalculationThatFindsARouteIsToldOnStandardErrorWithItsStart) {
    FixedEnds();
    // Differs from the fixed start at 1.000000,0.000000, so the text shows which of the two
    // positions was used. The negative latitude covers the sign.
    env_.longitude = 7250000;
    env_.latitude = -43500000;
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    struct Case {
        const char* name;
        bool recalculate;
        int offRoute;
        int result;
        const char* told;
    };
    // A new calculation names its start and a recalculation names the receiver's position and the
    // distance, even when that is 0. Calculations that bring no route write nothing.
    const Case cases[] = {
        {"a new calculation", false, 0, kRouteFound, "route: calculated from 1.000000,0.000000\n"},
        {"a recalculation", true, 143, kRouteFound,
         "route: recalculated 143 m off the route at 7.250000,-43.500000\n"},
        {"a failed one", true, 143, kRouteFailed, ""},
        {"a cancelled one", true, 143, kRouteCancelled, ""},
        {"one for a closure", true, 0, kRouteFound,
         "route: recalculated 0 m off the route at 7.250000,-43.500000\n"},
        {"a new calculation after one", false, 0, kRouteFound,
         "route: calculated from 1.000000,0.000000\n"},
        {"a failed new one", false, 0, kRouteNoGraph, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Collects the calculation started before the loop or at the end of the last pass. It
        // comes before the capture because finding this route writes a line of its own.
        Finish();  // a route to leave
        ASSERT_NE(nav_->GetRoute(), nullptr);
        testing::internal::CaptureStderr();
        if (c.recalculate) {
            ASSERT_EQ(nav_->Recalculate(c.offRoute), 1);
        } else {
            ASSERT_EQ(nav_->CalculateRoute(false), 1);
        }
        Finish(c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told);
        // Starts the calculation that the next pass collects, so a pass that follows a failed or
        // cancelled one also begins with a route.
        ASSERT_EQ(nav_->CalculateRoute(false), 1);
    }
}

TEST_F(NavigationControllerTest, RecalculateDistanceIsClamped) {
    // The setting is held between 50 and 200: 20 is raised, 500 is lowered, and 120 and the lower
    // limit itself pass unchanged.
    for (auto [setting, expected] : {std::pair{20, 50}, {500, 200}, {120, 120}, {50, 50}}) {
        settings_.SetInt(SettingSection::Route, SettingKey::RecalculateDistance, setting);
        EXPECT_EQ(nav_->GetRecalculateDistance(), expected) << setting;
    }
}

TEST_F(NavigationControllerTest, RequestedCalculationRunsOnce) {
    FixedEnds();
    EXPECT_EQ(nav_->RunRequestedCalculation(), 0);
    nav_->RequestCalculation(true);
    // Running the request uses it up, so the second call finds nothing and answers 0, just as the
    // call before the request did.
    EXPECT_EQ(nav_->RunRequestedCalculation(), 1);
    EXPECT_EQ(nav_->RunRequestedCalculation(), 0);
    Finish();
    // State 7 is what CalculateRoute(true) ends in, so the flag given with the request reached the
    // calculation.
    EXPECT_EQ(nav_->State(), 7);
}

}  // namespace

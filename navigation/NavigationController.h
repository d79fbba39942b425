// The program's one navigation service: keeps the route points (a start, a
// destination and at most eight via points, each an owned copy), turns them
// into waypoints and calculation parameters from the settings, starts the
// calculation on its thread through the router and polls it from a 500 ms
// timer, takes the finished route and builds the tracker and the
// navigation-information model over it, recalculates on request (re-joining
// the previous route when the rating allows), and announces every change to
// its listeners with the navigator event codes; the last code announced is
// the navigation state others read. Requests that arrive while a
// calculation runs are queued and run one per timer tick once it has been
// collected. Every calculation that finds a route is told on standard
// error with where it started ("route: calculated from LON,LAT", or for a
// recalculation "route: recalculated D m off the route at LON,LAT"), as the
// voice tells its prompts, so that a run of the program shows where
// guidance began and where it left the route.
//
// Road closures: before each calculation and on every idle tick the
// closures logged by the traffic manager's layer are drained into the
// router's blockade set (which also closes the overview shortcuts and
// connectors holding a closed edge). While MapAvoidBlockade is on, a new
// closure on the route, or a calculation whose route crosses one, queues one
// blockade continuation per closed edge and then a new calculation.
//
// UI thread only; only the calculation itself runs on a thread of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "base/Location.h"
#include "base/TimerQueue.h"
#include "gps/NaviListener.h"
#include "gps/RouteRoadSet.h"
#include "navigation/NaviInfoModel.h"
#include "routing/LayerRoadAttributeCache.h"
#include "routing/RouteCalculation.h"

class BlockadeSet;
class NaviEnvironment;
class SettingsStore;
class TrafficInfoManager;
struct RoadKey;

// UI text and message ids the controller uses.
inline constexpr int32_t kUiTextGpsPosition = 77;
inline constexpr int32_t kUiTextNoDestination = 79;
inline constexpr int32_t kUiTextTooManyViaPoints = 463;
inline constexpr int32_t kUiTextViaPointsCaption = 462;
inline constexpr int32_t kUiTextOk = 24;

// One postponed calculation job.
struct CalculationRequest {
    enum Type : int32_t { kCalculate = 1, kRecalculate = 2, kContinuation = 3 };
    int32_t type = kCalculate;
    int32_t argument = 0;  // the off-route distance of a recalculation
    uint8_t simulate = 0;
    uint32_t roadKey[2] = {0, 0};
};

class NavigationController : public Navigator, private TimerClient {
public:
    static constexpr int32_t kMaxViaPoints = 8;
    static constexpr int kTimerMs = 500;
    static constexpr int32_t kRoadCacheSize = 40;
    static constexpr int32_t kFarRecalculationM = 30000;

    // `router` may be null (then nothing is ever calculated); its graph
    // cache is registered for low-memory release. The settings, the timer
    // queue and the environment (may be null) are borrowed and must outlive
    // the controller. Starts the 500 ms timer and resets the route points.
    NavigationController(SettingsStore& settings, TimerQueue& timers, NaviEnvironment* env,
                         std::unique_ptr<Router> router);
    ~NavigationController() override;
    NavigationController(const NavigationController&) = delete;
    NavigationController& operator=(const NavigationController&) = delete;

    // Registration order; a listener is kept once and not owned.
    void AddListener(NaviListener* listener);
    void RemoveListener(NaviListener* listener);

    // --- Route points: 1 done, 0 refused ---------------------------------
    // An empty location is refused unless it is the GPS position.
    int SetStart(const Location& location);
    int SetDestination(const Location& location);
    // Refused for an empty location or a ninth via point (the latter with
    // the "too many via points" message).
    int AddViaPoint(const Location& location);
    // The first via point at the location's position.
    int RemoveViaPoint(const Location& location);
    // Points changed becomes `changed` (the map screen passes 0 when a via
    // point was reached).
    int RemoveViaPointAt(int32_t index, bool changed);
    int MoveViaPointUp(int32_t index);
    int MoveViaPointDown(int32_t index);
    // A shared empty map point for an index out of range.
    const Location& GetViaPoint(int32_t index) const;
    int32_t ViaPointCount() const { return int32_t(via_.size()); }
    int32_t CountExactViaPoints() const;
    // With `resetEnds` the start becomes the GPS position and the
    // destination an empty map point; the via points always go.
    int ClearRoutePoints(bool resetEnds);
    // Renames an empty destination (after a language change).
    void RefreshDestinationLabel();
    const Location& GetStart() const { return *start_; }
    const Location& GetDestination() const { return *destination_; }

    // --- Calculation -----------------------------------------------------
    // Starts at once when no calculation runs (its result), else queues the
    // request and answers 0.
    int CalculateRoute(bool simulate);
    int Recalculate(int32_t offRouteM);
    // Remembers a calculation for RunRequestedCalculation.
    int RequestCalculation(bool simulate);
    int RunRequestedCalculation();
    // 1 with the calculation started, 0 without router or destination, or
    // when the router made no calculation (then event 2).
    int StartCalculation(bool simulate);
    int RecalculateNow(int32_t offRouteM);
    // Rates how well the vehicle may re-join the previous route: 1, 2 or 3
    // (3: never re-join); from the jump counter, how far the route was
    // followed and how many roads lie near the start.
    int RateRejoinPosition(const Waypoint& start);
    // Cancels a running calculation (10, 11 whatever `notify` says), drops
    // the guidance and, with `deleteRoute`, the route (else its travelled
    // part is trimmed); announces 10 and, with `notify`, 11.
    void StopNavigation(bool notify, bool deleteRoute) override;
    MatchRoute CurrentRoute() override;
    bool PointAlongRoute(bool start, int32_t metres, int32_t& longitude, int32_t& latitude,
                         int32_t& course) override;
    void OnFixRegained() override;
    void MarkGraphDirty();
    int ReloadGraph();
    // The timer's work: polls a running calculation, else runs the next
    // queued request.
    void OnTimer() override;
    // Whether the timer sleeps for want of anything to look at.
    bool TimerParked() const { return timerParked_; }

    // --- Road closures -------------------------------------------------
    // The manager whose layer logs the closures (borrowed, may be null).
    void SetTrafficManager(TrafficInfoManager* traffic) { traffic_ = traffic; }
    // Drains the closure log into the blockade set and the graph's edge
    // closures and hands finished detours to the graph. Nothing without a
    // blockade set.
    void PrepareBlockades();
    // Drains the closure log into the blockade set; with a route, looks for
    // new closures on it. Nothing without manager, layer or blockade set.
    void CheckNewBlockades();
    // The first added closure (in key order) on an edge of the route queues
    // its continuation and a calculation; only while MapAvoidBlockade is on.
    void OnBlockadesChanged(const std::map<RoadKey, int>& changes);
    // After a calculation that crossed closures: a continuation per closure
    // not handed out before, then a calculation. 1 when queued, 0 when the
    // setting is off, there is no blockade set or nothing new was crossed.
    int QueueBlockadeContinuations();
    // Announces 9 and starts the continuation around the key's edge: 1, or
    // 0 (result code 4) when the router made none.
    int StartBlockadeContinuation(const uint32_t (&key)[2]);
    // A changed value is stored and, with a route, recalculates (states 7
    // and 8) or calculates again.
    void SetAvoidBlockade(uint8_t value);
    uint8_t AvoidBlockades() const { return avoidBlockades_; }
    BlockadeSet* Blockades() const { return blockades_; }

    // `Route`/`RecalculateDistance` clamped to 50..200.
    int32_t GetRecalculateDistance();
    Route* GetRoute() const { return route_.get(); }
    NaviInfoModel* GetNaviInfo() const { return guidance_.get(); }
    LayerRoadAttributeCache* GetRoadInfo() const { return roadCache_.get(); }
    Router* GetRouter() const { return router_.get(); }
    // The calculation in progress or not yet collected; null when none.
    RouteCalculation* GetCalculation() const { return calculation_.get(); }
    int32_t State() const { return state_; }
    int32_t ResultCode() const { return resultCode_; }
    // After a failed calculation: the route point (index into the points
    // calculated, 0 the start, the last the destination) that no road was
    // found near; -1 when the failure lay elsewhere.
    int32_t OffRoadPoint() const { return offRoadPoint_; }
    // How many points that calculation had.
    int32_t CalculatedPointCount() const { return calculatedPoints_; }
    bool PointsChanged() const { return pointsChanged_ != 0; }
    bool Calculating() const { return calculating_ != 0; }
    // The simulate flag of the last calculation requested or started.
    bool SimulateFlag() const { return simulate_ != 0; }
    int32_t JumpCounter() const { return jumpCounter_; }
    uint32_t GraphFormatCode() const { return graphFormatCode_; }
    const std::deque<CalculationRequest>& Requests() const { return requests_; }
    // The parameters of the last calculation started.
    const CalculationParams& LastParams() const { return params_; }
    const std::vector<Waypoint>& LastWaypoints() const { return waypoints_; }
    // The borrowed settings and environment (the latter may be null).
    SettingsStore& Settings() const { return settings_; }
    NaviEnvironment* Environment() const { return env_; }

private:
    void NotifyEvent(int32_t event);
    void NotifyRoutePointsChanged();
    int PromoteLastViaPoint();
    void TrimTravelledRoute();
    void PollCalculation();
    void RunNextRequest();
    void OnCalculationFinished(bool success);
    void FinishContinuation(int result);
    // The closure log of the manager's layer, taken; empty without one.
    std::map<RoadKey, int> TakeClosureLog();
    // {2, 0} in states 7 and 8, else {1, simulate}.
    void QueueCalculationAfterBlockade();
    // Via points and destination after the start waypoint.
    void AppendWaypoints(std::vector<Waypoint>& out) const;
    CalculationParams NormalParams();
    Waypoint GpsWaypoint() const;
    int32_t GpsHeading() const;
    // Starts the calculation made from waypoints_ and params_.
    int Launch(std::unique_ptr<Route> previous);
    std::unique_ptr<Location> NamedDefault(bool start) const;
    MapObjectSource* RoadLayer() const;

    SettingsStore& settings_;
    // Starts the parked timer again: something was asked for.
    void WakeTimer();
    TimerQueue& timers_;
    bool timerParked_ = false;
    NaviEnvironment* env_;
    std::unique_ptr<Location> start_;
    std::unique_ptr<Location> destination_;
    std::vector<std::unique_ptr<Location>> via_;
    int32_t state_ = 0;
    std::unique_ptr<Router> router_;
    std::unique_ptr<Route> route_;
    std::unique_ptr<RouteCalculation> calculation_;
    std::unique_ptr<LayerRoadAttributeCache> roadCache_;
    std::unique_ptr<NaviInfoModel> guidance_;
    // Where the guidance had the vehicle when the fix was lost.
    RouteProgress carryFrom_;
    uint8_t calculating_ = 0;
    uint8_t simulate_ = 0;
    uint8_t requested_ = 0;
    int32_t resultCode_ = 0;
    int32_t offRoadPoint_ = -1;
    int32_t calculatedPoints_ = 0;
    uint8_t pointsChanged_ = 0;
    std::vector<NaviListener*> listeners_;
    int32_t jumpCounter_ = 0;
    int32_t travelledSegment_ = 0;
    std::deque<CalculationRequest> requests_;
    uint8_t avoidBlockades_ = 0;
    int32_t jobKind_ = 0;
    BlockadeSet* blockades_ = nullptr;
    TrafficInfoManager* traffic_ = nullptr;
    uint32_t graphFormatCode_ = 0;
    CalculationParams params_;
    std::vector<Waypoint> waypoints_;
    // The off-route distance of the recalculation running; -1 for any other
    // calculation.
    int32_t recalculatedFromM_ = -1;
};

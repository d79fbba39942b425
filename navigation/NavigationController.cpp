/*
 * Turns the start, via points and destination into waypoints, runs one route calculation at a time
 * and builds guidance over the route it yields. CalculateRoute and Recalculate lead to
 * StartCalculation and RecalculateNow, which fill waypoints_ and params_ before Launch starts the
 * job; OnTimer later collects it through PollCalculation, and OnCalculationFinished creates the
 * guidance. A non-null calculation_ means busy, so further requests wait in requests_. Detours
 * around road closures use the same slot, and jobKind_ tells the two kinds of job apart. Each
 * announced event is also stored in state_, which later decides how a route is calculated again.
 */
#include "navigation/NavigationController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "base/LowMemoryRegistry.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/ObjectIdList.h"
#include "maprender/TrafficJamLayer.h"
#include "navigation/NaviEnvironment.h"
#include "navigation/RouteTracker.h"
#include "routing/BlockadeSet.h"
#include "routing/BlockedRoadMap.h"
#include "routing/GraphBlockCache.h"
#include "routing/GraphRouter.h"
#include "routing/RoadSnapper.h"
#include "routing/TrafficInfoManager.h"

namespace {

constexpr GuidanceValues kGuidanceValues{100, 100, 30, 50};
constexpr int32_t kSlowKmh = 5;
constexpr int32_t kRejoinBox = 200;
constexpr int32_t kDenseRoads = 10;
constexpr int32_t kVehicleOffRoad = 10;
// A continuation that could not set up a single detour.
constexpr int kNoDetourBits = 15;

// The product is rounded to single precision before it is widened, so about seven significant
// digits survive: near 52 degrees neighbouring results lie about 0.000004 degrees apart.
double MillionthsToDegrees(int32_t value) { return double(float(value) * 1e-6f); }

Waypoint FixedWaypoint(const Location& l, int loose) {
    Waypoint w;
    w.type = Waypoint::kFixedPoint;
    w.loose = loose;
    w.longitude = MillionthsToDegrees(l.x);
    w.latitude = MillionthsToDegrees(l.y);
    // The same value GpsHeading returns when it has no usable course, so a fixed point carries no
    // direction.
    w.heading = -1000;
    return w;
}

}  // namespace

NavigationController::NavigationController(SettingsStore& settings, TimerQueue& timers,
                                           NaviEnvironment* env, std::unique_ptr<Router> router)
    : settings_(settings), timers_(timers), env_(env), router_(std::move(router)) {
    timers_.Start(this, kTimerMs);
    if (router_ != nullptr) {
        if (auto* graph = dynamic_cast<GraphRouter*>(router_.get())) {
            graphFormatCode_ = graph->GetGraphFormatCode();
        }
        if (GraphBlockCache* cache = router_->GetGraphCache()) {
            LowMemoryRegistry::Instance().Register(cache);
        }
        // Borrowed from the router and left null without one; the closure methods test for null
        // before they use it.
        blockades_ = router_->GetBlockadeSet();
    }
    avoidBlockades_ = settings_.GetBool(SettingSection::Map, SettingKey::MapAvoidBlockade) ? 1 : 0;
    // Creates start_ and destination_, which the other methods dereference without a null check,
    // so they must exist before the constructor ends. No listener can be registered yet, so the
    // notification reaches nobody.
    ClearRoutePoints(true);
    roadCache_ = std::make_unique<LayerRoadAttributeCache>(RoadLayer(), kRoadCacheSize);
}

NavigationController::~NavigationController() {
    // Still announces events when a calculation or route exists, so every registered listener must
    // be alive here or have been removed before.
    StopNavigation(true, true);
    ClearRoutePoints(false);
    if (router_ != nullptr) {
        // The cache is obtained through the router, so its registration has to go before the
        // router does; otherwise the registry would keep a pointer whose owner is being torn down.
        if (GraphBlockCache* cache = router_->GetGraphCache()) {
            LowMemoryRegistry::Instance().Unregister(cache);
        }
    }
    calculation_.reset();
    router_.reset();
    requests_.clear();
    timers_.Stop(this);
}

MapObjectSource* NavigationController::RoadLayer() const {
    if (router_ == nullptr || router_->Map() == nullptr) return nullptr;
    return router_->Map()->GetLayer(kRoadLayerName);
}

void NavigationController::AddListener(NaviListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void NavigationController::RemoveListener(NaviListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void NavigationController::NotifyEvent(int32_t event) {
    // Set before the callbacks, so a listener that asks for State() already sees the event it is
    // being told about. The loop rereads the size on each pass, so a listener added from a
    // callback gets this event too.
    state_ = event;
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->OnNaviEvent(*this, event);
}

void NavigationController::NotifyRoutePointsChanged() {
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->OnRoutePointsChanged(*this);
}

std::unique_ptr<Location> NavigationController::NamedDefault(bool start) const {
    std::unique_ptr<Location> l;
    if (start) {
        l = std::make_unique<GpsLocation>();
    } else {
        l = std::make_unique<Location>(Location::MakePoint(true));
    }
    if (env_ != nullptr) l->name = env_->Text(start ? kUiTextGpsPosition : kUiTextNoDestination);
    return l;
}

int NavigationController::SetStart(const Location& location) {
    // A GPS start may be empty because StartCalculation fills in its coordinates from the
    // environment just before they are needed.
    if (location.kind != kLocationGps && location.IsEmpty()) return 0;
    // The copy is made before the old start is released. A failed clone therefore leaves the old
    // start in place, and the argument may even be the reference that GetStart returned.
    std::unique_ptr<Location> copy = location.Clone();
    if (copy == nullptr) return 0;
    start_ = std::move(copy);
    pointsChanged_ = 1;
    NotifyRoutePointsChanged();
    return 1;
}

int NavigationController::SetDestination(const Location& location) {
    if (location.IsEmpty()) return 0;
    std::unique_ptr<Location> copy = location.Clone();
    if (copy == nullptr) return 0;
    destination_ = std::move(copy);
    pointsChanged_ = 1;
    NotifyRoutePointsChanged();
    return 1;
}

int NavigationController::AddViaPoint(const Location& location) {
    if (location.IsEmpty() || ViaPointCount() >= kMaxViaPoints) {
        if (env_ != nullptr) {
            env_->ShowMessage(kUiTextTooManyViaPoints, -1, kUiTextOk, kUiTextViaPointsCaption, 20,
                              true);
        }
        return 0;
    }
    std::unique_ptr<Location> copy = location.Clone();
    if (copy == nullptr) return 0;
    via_.push_back(std::move(copy));
    pointsChanged_ = 1;
    NotifyRoutePointsChanged();
    return 1;
}

int NavigationController::RemoveViaPoint(const Location& location) {
    for (size_t i = 0; i < via_.size(); ++i) {
        if (via_[i]->x == location.x && via_[i]->y == location.y) {
            via_.erase(via_.begin() + std::ptrdiff_t(i));
            pointsChanged_ = 1;
            NotifyRoutePointsChanged();
            return 1;
        }
    }
    return 0;
}

int NavigationController::RemoveViaPointAt(int32_t index, bool changed) {
    if (index < 0 || index >= ViaPointCount()) return 0;
    via_.erase(via_.begin() + index);
    // The flag is assigned, not just raised, so passing false also clears a change noted earlier.
    pointsChanged_ = changed ? 1 : 0;
    NotifyRoutePointsChanged();
    return 1;
}

// Accepts 1 up to the last index; index 1 of three swaps the first two points. The order counts as
// changed, but listeners are not called, so a caller has to refresh its own view.
int NavigationController::MoveViaPointUp(int32_t index) {
    if (index < 1 || index >= ViaPointCount()) return 0;
    std::swap(via_[size_t(index)], via_[size_t(index) - 1]);
    pointsChanged_ = 1;
    return 1;
}

int NavigationController::MoveViaPointDown(int32_t index) {
    // The count is signed, so an empty list gives the bound -1 and every index is refused. With
    // three points, 0 and 1 are accepted.
    if (index < 0 || index >= ViaPointCount() - 1) return 0;
    std::swap(via_[size_t(index)], via_[size_t(index) + 1]);
    pointsChanged_ = 1;
    return 1;
}

// The shared empty point lives as long as the program. A reference to a real via point survives
// growth and reordering of the list, since the vector holds pointers, but not the removal of that
// point.
const Location& NavigationController::GetViaPoint(int32_t index) const {
    static const Location empty = Location::MakePoint(true);
    if (index < 0 || index >= ViaPointCount()) return empty;
    return *via_[size_t(index)];
}

int32_t NavigationController::CountExactViaPoints() const {
    return int32_t(
        std::count_if(via_.begin(), via_.end(), [](const auto& l) { return l->GetExact(); }));
}

int NavigationController::ClearRoutePoints(bool resetEnds) {
    if (resetEnds) {
        start_ = NamedDefault(true);
        destination_ = NamedDefault(false);
    }
    via_.clear();
    pointsChanged_ = 1;
    NotifyRoutePointsChanged();
    return 1;
}

void NavigationController::RefreshDestinationLabel() {
    if (destination_->IsEmpty() && env_ != nullptr) {
        destination_->name = env_->Text(kUiTextNoDestination);
    }
}

// Lets a trip with via points but no destination still be calculated: with via points A and B, B
// becomes the destination and A stays. It answers 0 only when there is nothing to promote, and
// listeners are not told.
int NavigationController::PromoteLastViaPoint() {
    if (via_.empty()) return 0;
    destination_ = std::move(via_.back());
    via_.pop_back();
    pointsChanged_ = 1;
    return 1;
}

int NavigationController::CalculateRoute(bool simulate) {
    // The test is on calculation_ and not on calculating_, so that a finished job not yet
    // collected also counts as busy. The 0 for a queued request equals the 0 of a refused start;
    // callers cannot tell them apart by the result.
    if (calculation_ == nullptr) return StartCalculation(simulate);
    CalculationRequest r;
    r.type = CalculationRequest::kCalculate;
    r.simulate = simulate ? 1 : 0;
    requests_.push_back(r);
    WakeTimer();
    return 0;
}

int NavigationController::Recalculate(int32_t offRouteM) {
    if (calculation_ == nullptr) return RecalculateNow(offRouteM);
    CalculationRequest r;
    r.type = CalculationRequest::kRecalculate;
    r.argument = offRouteM;
    requests_.push_back(r);
    WakeTimer();
    return 0;
}

// Holds one request only: a second call before RunRequestedCalculation replaces the simulate flag
// of the first.
int NavigationController::RequestCalculation(bool simulate) {
    requested_ = 1;
    simulate_ = simulate ? 1 : 0;
    return 1;
}

int NavigationController::RunRequestedCalculation() {
    if (requested_ == 0) return 0;
    requested_ = 0;
    return CalculateRoute(simulate_ != 0);
}

int32_t NavigationController::GpsHeading() const {
    if (env_ == nullptr || env_->GpsSpeedKmh() < kSlowKmh) return -1000;
    // Turns a course counted clockwise from north into an angle counted anticlockwise from east: 0
    // becomes 90, 90 becomes 0 and 180 becomes 270. The second modulo keeps the result in 0..359
    // when the course exceeds 450. PointAlongRoute applies the same formula to go back, as it is
    // its own inverse.
    return ((450 - env_->GpsCourse()) % 360 + 360) % 360;
}

Waypoint NavigationController::GpsWaypoint() const {
    Waypoint w;
    w.type = Waypoint::kGpsPosition;
    w.loose = 0;
    w.longitude = MillionthsToDegrees(env_ != nullptr ? env_->GpsLongitude() : 0);
    w.latitude = MillionthsToDegrees(env_ != nullptr ? env_->GpsLatitude() : 0);
    w.heading = GpsHeading();
    return w;
}

// Must be called with the start already in `out`, so that index 0 is the start and the last index
// the destination. Via points that are not exact are marked loose; the destination never is.
void NavigationController::AppendWaypoints(std::vector<Waypoint>& out) const {
    for (const auto& v : via_) out.push_back(FixedWaypoint(*v, v->GetExact() ? 0 : 1));
    out.push_back(FixedWaypoint(*destination_, 0));
}

CalculationParams NavigationController::NormalParams() {
    CalculationParams p;
    const int32_t vehicle = settings_.GetInt(SettingSection::Route, SettingKey::RouteVehicle);
    p.routeType = vehicle == kVehicleOffRoad ? CalculationParams::kOffRoad : 2;
    // The setting and the router number vehicles differently: 0 becomes 1, 1 becomes 0 and 2
    // becomes 5. The off-road setting 10 becomes 0 and is told apart by routeType; an unlisted
    // value is treated like setting 0.
    switch (vehicle) {
        case 0:
            p.vehicle = 1;
            break;
        case 1:
            p.vehicle = 0;
            break;
        case 2:
            p.vehicle = 5;
            break;
        case kVehicleOffRoad:
            p.vehicle = 0;
            break;
        default:
            p.vehicle = 1;
            break;
    }
    p.carFlag = p.vehicle == 1 ? 1 : 0;
    p.avoidToll = settings_.GetBool(SettingSection::Route, SettingKey::AvoidTollRoads) ? 1 : 0;
    p.avoidUnpaved = settings_.GetBool(SettingSection::Route, SettingKey::AvoidUnpaved) ? 1 : 0;
    p.thirdFlag = 0;
    p.avoidFerry = settings_.GetBool(SettingSection::Route, SettingKey::AvoidFerry) ? 1 : 0;
    p.mode = settings_.GetInt(SettingSection::Route, SettingKey::RouteMode);
    // Default only; RecalculateNow overwrites it for routes that are not off-road.
    p.rejoin = 1;
    p.avoidBlockades = settings_.GetBool(SettingSection::Map, SettingKey::MapAvoidBlockade) ? 1 : 0;
    return p;
}

// Needs a non-null router_ and filled waypoints_ and params_, which both callers ensure. The
// previous route is handed over for good: whatever the outcome, route_ stays empty until
// PollCalculation takes a new result.
int NavigationController::Launch(std::unique_ptr<Route> previous) {
    offRoadPoint_ = -1;
    calculatedPoints_ = static_cast<int32_t>(waypoints_.size());
    calculation_ = router_->CreateCalculation(waypoints_, params_, std::move(previous));
    if (calculation_ == nullptr) {
        resultCode_ = kRouteFailed;
        OnCalculationFinished(false);
        return 0;
    }
    // Done after the calculation is created but before it starts, so the closures and detours are
    // in the graph before the calculation's own thread begins to work.
    PrepareBlockades();
    jobKind_ = 0;
    calculation_->Start();
    calculating_ = 1;
    WakeTimer();
    return 1;
}

int NavigationController::StartCalculation(bool simulate) {
    if (router_ == nullptr) {
        guidance_.reset();
        return 0;
    }
    // Listeners of "route being removed" still read the guidance of the old
    // route, so it goes only once they have been told.
    StopNavigation(true, true);
    guidance_.reset();
    // By now the old route and its guidance are gone, so a refusal here leaves the controller
    // without a route.
    if (destination_->IsEmpty() && PromoteLastViaPoint() == 0) return 0;
    const bool followGps =
        start_->kind == kLocationGps && settings_.GetBool(SettingSection::Gps, SettingKey::GpsUsed);
    if (start_->kind == kLocationGps && env_ != nullptr) {
        start_->x = env_->GpsLongitude();
        start_->y = env_->GpsLatitude();
    }
    Waypoint first = FixedWaypoint(*start_, 0);
    // The start counts as a live position, with a heading, only with an open port and fix state 1
    // or 2; otherwise it remains a fixed point at the last coordinates read. The simulate flag is
    // left alone on this path, because OnCalculationFinished ignores it when the GPS is followed.
    if (followGps) {
        if (env_ != nullptr && env_->GpsPortOpen() &&
            (env_->GpsFixState() == 1 || env_->GpsFixState() == 2)) {
            first.type = Waypoint::kGpsPosition;
            first.heading = GpsHeading();
        }
    } else {
        simulate_ = simulate ? 1 : 0;
    }
    waypoints_.assign(1, first);
    AppendWaypoints(waypoints_);
    params_ = NormalParams();
    NotifyEvent(kNaviCalculationStarted);
    recalculatedFromM_ = -1;
    return Launch(nullptr);
}

int NavigationController::RecalculateNow(int32_t offRouteM) {
    if (router_ == nullptr) return 0;
    // A distance of 0 asks for a wholly new route, as SetAvoidBlockade and the closure handling
    // do. Any other distance keeps the trimmed old route for re-joining, provided the setting
    // allows it.
    const bool keepRoute =
        offRouteM != 0 && settings_.GetBool(SettingSection::JumpRoute, SettingKey::JumpRouteOn);
    StopNavigation(false, !keepRoute);
    if (destination_->IsEmpty() && PromoteLastViaPoint() == 0) return 0;
    NotifyEvent(kNaviRouteRemoving);
    NotifyEvent(kNaviRecalculationStarted);
    waypoints_.assign(1, GpsWaypoint());
    AppendWaypoints(waypoints_);
    params_ = NormalParams();
    if (params_.routeType != CalculationParams::kOffRoad) {
        // Exactly 30000 m is still rated. Beyond that the rating is skipped and the jump counter
        // keeps its value.
        if (offRouteM > kFarRecalculationM) {
            params_.rejoin = CalculationParams::kNeverRejoin;
        } else {
            const int r = RateRejoinPosition(waypoints_[0]);
            const int32_t d =
                settings_.GetInt(SettingSection::JumpRoute, SettingKey::JumpRouteDistance);
            // Only 1 to 98 is taken from the setting. A distance of 5 gives 5 for rating 1 and 13
            // for rating 2; an out-of-range 0 gives the fallbacks 2 and 10. Rating 3 resets the
            // counter, so repeated jumps do not weigh on the next rating.
            const bool valid = d >= 1 && d <= 98;
            if (r == 1) {
                params_.rejoin = valid ? d : 2;
                ++jumpCounter_;
            } else if (r == 2) {
                params_.rejoin = valid ? d + 8 : 10;
                ++jumpCounter_;
            } else {
                params_.rejoin = CalculationParams::kNeverRejoin;
                jumpCounter_ = 0;
            }
        }
    }
    // A negative distance is raised to 0, because -1 marks an ordinary calculation in
    // OnCalculationFinished.
    recalculatedFromM_ = std::max(offRouteM, 0);
    return Launch(std::move(route_));
}

// Adds up reasons against re-joining. With two earlier jumps (10), only three segments travelled
// (10) and few roads nearby (20) the score is 40, which rates 2; twelve jumps and few roads give
// 80, which rates 3. travelledSegment_ comes from TrimTravelledRoute, so StopNavigation has to run
// first.
int NavigationController::RateRejoinPosition(const Waypoint& start) {
    if (route_ == nullptr) return 1;
    int32_t score = 5 * jumpCounter_;
    if (travelledSegment_ < 5) score += 10;
    if (travelledSegment_ > 50) {
        score -= 5;
        // The score above has already used the old counter; the reset takes effect from the next
        // rating on.
        jumpCounter_ = 0;
    }
    // The box is built in hundred-thousandths of a degree, so kRejoinBox reaches 0.002 degrees
    // each way, roughly 220 m to the north and south.
    const auto x = int32_t(start.longitude * 100000);
    const auto y = int32_t(start.latitude * 100000);
    MapObjectSource* layer = RoadLayer();
    if (layer != nullptr && !layer->IsSuspended()) {
        Rect box{x - kRejoinBox, y - kRejoinBox, x + kRejoinBox, y + kRejoinBox};
        box.Normalize();
        ObjectIdList hits(-1);
        LayerLock lock(layer);
        const int result = QueryLayer(layer, box, hits);
        // A failed query counts as one road and so scores like a sparse area, the same as a layer
        // that is absent or suspended.
        const int32_t count = result < 0 ? 1 : hits.Count();
        if (count < kDenseRoads) score += 20;
    } else {
        score += 20;
    }
    if (score > 70) return 3;
    if (score > 20) return 2;
    return 1;
}

// Drops what lies behind the vehicle from the first part. At leg 2, segment 14, the first two legs
// go and then 14 segments of the leg that follows; at segment 8 only the legs go, since ten
// segments or fewer are not worth a cut. The position is a reference into guidance_, which must
// stay alive until this returns.
void NavigationController::TrimTravelledRoute() {
    if (route_ == nullptr || guidance_ == nullptr || route_->PartCount() == 0) return;
    const RoutePosition& at = guidance_->Progress().position;
    RoutePart* part = route_->PartAt(0);
    for (int32_t i = 0; i < at.leg && part->LegCount() > 0; ++i) part->RemoveLeg(0);
    travelledSegment_ = at.segment;
    if (at.segment > 10 && part->LegCount() > 0) part->LegAt(0)->EraseFront(at.segment);
}

// Leaves requests_ untouched, so jobs already queued still run afterwards.
void NavigationController::StopNavigation(bool notify, bool deleteRoute) {
    if (calculation_ != nullptr) {
        calculation_->Cancel(false);
        NotifyEvent(kNaviRouteRemoving);
        calculation_.reset();
        calculating_ = 0;
        NotifyEvent(kNaviRouteRemoved);
    }
    if (route_ != nullptr) {
        NotifyEvent(kNaviRouteRemoving);
        if (deleteRoute) {
            // The guidance holds the tracker built over *route_, so it is released before the
            // route. The jump counter survives when the route is kept, which is how repeated
            // recalculations add up in RateRejoinPosition.
            guidance_.reset();
            route_.reset();
            jumpCounter_ = 0;
        } else if (guidance_ != nullptr) {
            TrimTravelledRoute();
        }
        guidance_.reset();
        pointsChanged_ = 1;
        if (notify) NotifyEvent(kNaviRouteRemoved);
    }
}

// Hands out borrowed pointers that are good only until the route is next replaced or removed; the
// route is null when there is none.
MatchRoute NavigationController::CurrentRoute() {
    MatchRoute m;
    m.route = route_.get();
    m.roads = roadCache_.get();
    m.vehicle = params_.vehicle;
    m.routeType = params_.routeType;
    return m;
}

bool NavigationController::PointAlongRoute(bool start, int32_t metres, int32_t& longitude,
                                           int32_t& latitude, int32_t& course) {
    RouteTracker* tracker = guidance_ != nullptr ? guidance_->Tracker() : nullptr;
    if (tracker == nullptr || calculating_ != 0) return false;
    // Fixes the position the distance is measured from. Later calls pass false and rely on it, so
    // a series has to begin with true. The output arguments are written only on success.
    if (start) carryFrom_ = guidance_->Progress();
    double lon = 0;
    double lat = 0;
    int32_t heading = 0;
    if (!tracker->PointAlong(carryFrom_, metres, lon, lat, heading)) return false;
    // Rounded and not truncated, since a product such as 13399999.9999 would otherwise lose a
    // millionth.
    longitude = int32_t(std::lround(lon * 1e6));
    latitude = int32_t(std::lround(lat * 1e6));
    course = ((450 - heading) % 360 + 360) % 360;
    return true;
}

void NavigationController::OnFixRegained() {
    if (RouteTracker* tracker = guidance_ != nullptr ? guidance_->Tracker() : nullptr) {
        tracker->Relocate();
    }
}

void NavigationController::MarkGraphDirty() {
    if (router_ != nullptr) router_->MarkGraphDirty();
}

int NavigationController::ReloadGraph() { return router_ != nullptr ? router_->ReloadGraph() : 0; }

int32_t NavigationController::GetRecalculateDistance() {
    const int32_t d = settings_.GetInt(SettingSection::Route, SettingKey::RecalculateDistance);
    return std::clamp(d, 50, 200);
}

void NavigationController::OnTimer() {
    if (calculating_ != 0) {
        PollCalculation();
    } else {
        RunNextRequest();
    }
    // With no route, no calculation and nothing queued there is nothing to
    // look at until something is asked for: the timer sleeps until then. A
    // closure noted meanwhile is taken up before the next calculation.
    if (calculating_ == 0 && requests_.empty() && route_ == nullptr && !timerParked_) {
        timers_.Stop(this);
        timerParked_ = true;
    }
}

void NavigationController::WakeTimer() {
    // Makes repeated calls harmless: the timer is started only if it was really stopped.
    if (!timerParked_) return;
    timerParked_ = false;
    timers_.Start(this, kTimerMs);
}

void NavigationController::PollCalculation() {
    if (calculation_ == nullptr || calculating_ == 0) return;
    if (calculation_->GetState() != kCalculationFinished) return;
    calculating_ = 0;
    const int r = calculation_->GetResultCode();
    bool success = false;
    if (r == kRouteCancelled || r == kRouteCancelledByForce || r == kRouteFailed ||
        r == kRouteNoGraph) {
        resultCode_ = r;
    } else if (r == kRouteFound) {
        resultCode_ = 0;
        success = true;
    }
    if (jobKind_ == 0) {
        // No event is sent on this path. The requests go into the queue, detours first, and the
        // calculation behind them announces the outcome.
        if (r == kRouteCrossesBlockade) {
            resultCode_ = r;
            calculation_.reset();
            QueueBlockadeContinuations();
            return;
        }
        if (success) {
            route_ = calculation_->TakeResult();
            success = route_ != nullptr;
            if (!success) resultCode_ = kRouteFailed;
        } else {
            // Has to be read before the calculation is destroyed below.
            offRoadPoint_ = calculation_->OffRoadPoint();
        }
        calculation_.reset();
        OnCalculationFinished(success);
        return;
    }
    FinishContinuation(r);
}

void NavigationController::FinishContinuation(int result) {
    // Silent: the state stays 9 and the queued calculation follows.
    const bool success = result == kRouteFound;
    // A failed continuation is still worth storing if at least one detour could be set up. What is
    // stored reaches the graph through ApplyMerges, before the next calculation starts.
    if (blockades_ != nullptr && (success || calculation_->FailureBits() != kNoDetourBits)) {
        blockades_->StoreContinuation(success, calculation_->TakeCollectedRoads());
    }
    calculation_.reset();
}

void NavigationController::OnCalculationFinished(bool success) {
    pointsChanged_ = 0;
    // Read and cleared in one step, so the distance cannot be reported again by a later
    // calculation.
    const int32_t recalculatedFromM = std::exchange(recalculatedFromM_, -1);
    if (success) {
        if (!waypoints_.empty()) {
            if (recalculatedFromM >= 0) {
                std::fprintf(stderr, "route: recalculated %d m off the route at %.6f,%.6f\n",
                             int(recalculatedFromM), waypoints_[0].longitude,
                             waypoints_[0].latitude);
            } else {
                std::fprintf(stderr, "route: calculated from %.6f,%.6f\n", waypoints_[0].longitude,
                             waypoints_[0].latitude);
            }
            std::fflush(stderr);
        }
        auto tracker =
            std::make_unique<RouteTracker>(*route_, RoadLayer(), kGuidanceValues,
                                           TrackedRouteKind{params_.vehicle, params_.routeType});
        guidance_ = std::make_unique<NaviInfoModel>(std::move(tracker), env_);
        // Sent once guidance_ exists, so listeners can read it. The mode event that follows
        // becomes the lasting state_, on which SetAvoidBlockade and QueueCalculationAfterBlockade
        // base their choice.
        NotifyEvent(kNaviRouteReady);
        const bool gps = start_->kind == kLocationGps &&
                         settings_.GetBool(SettingSection::Gps, SettingKey::GpsUsed);
        if (!gps) {
            NotifyEvent(simulate_ != 0 ? kNaviRouteSimulation : kNaviRouteShownWithoutGuidance);
        } else {
            NotifyEvent(kNaviGuidanceWithGps);
        }
        return;
    }
    // Only these two codes are announced. A cancelled calculation ends silently here.
    if (resultCode_ == kRouteFailed) NotifyEvent(kNaviCalculationFailed);
    if (resultCode_ == kRouteNoGraph) NotifyEvent(kNaviNoRoutingGraph);
}

void NavigationController::RunNextRequest() {
    CheckNewBlockades();
    if (requests_.empty()) return;
    // Copied and removed before it runs, because the job calls listeners that may add requests to
    // the same queue.
    const CalculationRequest r = requests_.front();
    requests_.pop_front();
    switch (r.type) {
        case CalculationRequest::kCalculate:
            StartCalculation(r.simulate != 0);
            break;
        case CalculationRequest::kRecalculate:
            RecalculateNow(r.argument);
            break;
        case CalculationRequest::kContinuation:
            StartBlockadeContinuation(r.roadKey);
            break;
        default:
            break;
    }
}

std::map<RoadKey, int> NavigationController::TakeClosureLog() {
    // Both callers take the empty map to mean that nothing has changed.
    if (traffic_ == nullptr || traffic_->Layer() == nullptr) return {};
    return BlockedRoadMap(traffic_->Layer()->SharedTable()).Take();
}

void NavigationController::PrepareBlockades() {
    if (blockades_ == nullptr) return;
    const std::map<RoadKey, int> changes = TakeClosureLog();
    if (!changes.empty()) {
        // The set also closes the shortcuts and connectors that hold a
        // closed edge; the graph closes the edge itself at once.
        blockades_->ApplyChanges(changes);
        std::vector<GraphManager::ClosureChange> closures;
        for (const auto& [key, mode] : changes) {
            closures.push_back({key.edge, mode == BlockadeSet::kRemoved});
        }
        blockades_->Graph().ApplyClosures(closures);
    }
    // Runs even without new closures, since a finished continuation may have left detours to hand
    // over.
    blockades_->ApplyMerges();
}

void NavigationController::CheckNewBlockades() {
    if (blockades_ == nullptr) return;
    const std::map<RoadKey, int> changes = TakeClosureLog();
    if (changes.empty()) return;
    blockades_->ApplyChanges(changes);
    if (route_ != nullptr) OnBlockadesChanged(changes);
}

void NavigationController::QueueCalculationAfterBlockade() {
    CalculationRequest next;
    // Read when the request is queued, while state_ still shows the guidance; the continuation
    // ahead of it will overwrite that state when it starts. The recalculation keeps argument 0 and
    // so drops the old route instead of re-joining it.
    if (state_ == kNaviRouteSimulation || state_ == kNaviGuidanceWithGps) {
        next.type = CalculationRequest::kRecalculate;
    } else {
        next.type = CalculationRequest::kCalculate;
        next.simulate = simulate_;
    }
    requests_.push_back(next);
    WakeTimer();
}

void NavigationController::OnBlockadesChanged(const std::map<RoadKey, int>& changes) {
    if (!settings_.GetBool(SettingSection::Map, SettingKey::MapAvoidBlockade) ||
        route_ == nullptr) {
        return;
    }
    // Edges are gathered once in a set, so each change costs one lookup however long the route is.
    std::set<uint32_t> onRoute;
    for (int32_t p = 0; p < route_->PartCount(); ++p) {
        const RoutePart* part = route_->PartAt(p);
        for (int32_t l = 0; l < part->LegCount(); ++l) {
            const RouteLeg* leg = part->LegAt(l);
            for (int32_t i = 0; i < leg->GetSegmentCount(); ++i) {
                onRoute.insert(static_cast<uint32_t>(leg->GetSegment(i)->GetEdgeId()));
            }
        }
    }
    for (const auto& [key, mode] : changes) {
        if (mode != BlockadeSet::kAdded || onRoute.count(key.edge) == 0) continue;
        CalculationRequest continuation;
        continuation.type = CalculationRequest::kContinuation;
        continuation.roadKey[0] = key.edge;
        continuation.roadKey[1] = key.second;
        requests_.push_back(continuation);
        WakeTimer();
        QueueCalculationAfterBlockade();
        // One closure on the route is enough to trigger a new calculation. If its route crosses
        // further closures, QueueBlockadeContinuations deals with them.
        return;
    }
}

int NavigationController::QueueBlockadeContinuations() {
    if (!settings_.GetBool(SettingSection::Map, SettingKey::MapAvoidBlockade) ||
        blockades_ == nullptr) {
        return 0;
    }
    std::vector<RoadKey> keys;
    if (blockades_->CollectNewCrossed(keys) == 0) return 0;
    for (const RoadKey& key : keys) {
        CalculationRequest continuation;
        continuation.type = CalculationRequest::kContinuation;
        continuation.roadKey[0] = key.edge;
        continuation.roadKey[1] = key.second;
        requests_.push_back(continuation);
        WakeTimer();
    }
    // Queued last, so that every detour is finished first: three closures give four requests, run
    // in that order.
    QueueCalculationAfterBlockade();
    return 1;
}

int NavigationController::StartBlockadeContinuation(const uint32_t (&key)[2]) {
    if (router_ == nullptr) return 0;
    // Fixed values rather than the user's settings, apart from avoidBlockades. They stay in a
    // local, so params_ goes on describing the last real route for CurrentRoute and LastParams.
    CalculationParams p;
    p.routeType = 1;
    p.vehicle = 1;
    p.carFlag = 1;
    p.avoidToll = 0;
    p.avoidUnpaved = 0;
    p.thirdFlag = 0;
    p.avoidFerry = 1;
    p.mode = 100;
    p.rejoin = 1;
    p.avoidBlockades = settings_.GetBool(SettingSection::Map, SettingKey::MapAvoidBlockade) ? 1 : 0;
    NotifyEvent(kNaviRecalculationStarted);
    calculation_ = router_->CreateContinuation(key, p, 0);
    if (calculation_ == nullptr) {
        // Only the result code records this; no failure event is sent, and the requests behind it
        // still run.
        resultCode_ = kRouteFailed;
        return 0;
    }
    // Makes PollCalculation pass the result to FinishContinuation, so the present route and
    // guidance are left alone.
    jobKind_ = 1;
    calculation_->StartContinuation();
    calculating_ = 1;
    WakeTimer();
    return 1;
}

void NavigationController::SetAvoidBlockade(uint8_t value) {
    if (value == avoidBlockades_) return;
    // This copy only detects a change and answers AvoidBlockades. The calculation reads the
    // setting itself in NormalParams, so the settings store has to hold the new value before this
    // is called.
    avoidBlockades_ = value;
    if (route_ == nullptr) return;
    if (state_ == kNaviRouteSimulation || state_ == kNaviGuidanceWithGps) {
        Recalculate(0);
    } else {
        CalculateRoute(simulate_ != 0);
    }
}

/*
 * Computes a route on a worker thread and hands it back to a caller that polls for it. Start
 * configures the search, launches the worker and releases it through positioned_ once the
 * waypoints are snapped; the worker then builds the legs, stores the route and finishes with a
 * code. State, result and park flags are shared under lock_, while events carry the hand-overs.
 * The caller has to keep calling GetState or Wait, because a parked worker goes on only when one
 * of these or a cancel wakes it.
 */
#include "routing/GraphRouteCalculation.h"

#include <algorithm>
#include <utility>

#include "base/MethodCallback.h"
#include "mapdata/Geodesic.h"
#include "mapdata/MapFolder.h"
#include "mapdata/MapLayerSet.h"
#include "routing/DirectRoute.h"
#include "routing/GraphManager.h"
#include "routing/GraphRoute.h"

namespace {

constexpr int kStopped = static_cast<int>(SearchStatus::kStopped);

// The lookup scans from the top and takes the first row that fits, so order would matter if two
// rows shared kind and vehicle.
const RouteProfile kProfiles[] = {
    {1, 1, 1, &TimeCost, 0, 1, 1},     {1, 0, 1, &DistanceCost, 2, 1, 1},
    {1, 2, 1, &BlendedCost, 2, 1, 1},  {0, 1, 8, &DistanceCost, 9, 0, 0},
    {0, 0, 8, &DistanceCost, 9, 0, 0}, {0, 2, 8, &DistanceCost, 9, 0, 0},
};

// Keeps bits 22 to 30 of an id and clears the rest: 0x00C00005 and 0x80C00005 both give
// 0x00C00000.
uint32_t GraphKeyOf(uint32_t id) { return ((id >> 22) & 0x1FF) << 22; }

}  // namespace

// Any mode other than 0 and 100, negative ones included, is kind 2.
int SearchKindOf(int mode) { return mode == 0 ? 0 : mode == 100 ? 1 : 2; }

const RouteProfile* FindRouteProfile(const CalculationParams& params) {
    const int kind = SearchKindOf(params.mode);
    for (const RouteProfile& row : kProfiles) {
        if (row.kind == kind && row.vehicle == params.vehicle) return &row;
    }
    return nullptr;
}

int32_t DegreesToSnapUnits(double degrees) {
    return static_cast<int32_t>(degrees * 100000.0 + 0.5);
}

// The requested limit is a lower bound that the graph's capacity can raise: 50000 with a capacity
// of 20000 stays 50000, with 300000 it becomes 300000. Clamping in 64 bits keeps a huge capacity
// from wrapping in the cast. A limit of 0 is passed on as 0.
uint32_t CalculationNodeLimit(uint32_t nodeLimit, uint64_t graphCapacity) {
    if (nodeLimit == 0) return 0;
    return static_cast<uint32_t>(std::clamp<uint64_t>(graphCapacity, nodeLimit, UINT32_MAX));
}

// Half the length from 1000 m on, at most 20000; below that a sixth, at least 20. So 6000 gives
// 3000, 600 gives 100 and 60 gives 20.
int32_t AdaptiveDistance(int32_t metres) {
    if (metres >= 1000) return std::min(metres / 2, 20000);
    return std::max(metres / 6, 20);
}

// Polls the stop event on one call in period_ and does not block, which keeps the check cheap
// inside the search. A period of 0 turns the polling off; a stop is then noticed between the
// larger steps.
int GraphRouteCalculation::StopCheck::Invoke() {
    if (period_ == 0) return 0;
    if (++counter_ < period_) return 0;
    counter_ = 0;
    return stop_.Wait(0) ? 1 : 0;
}

GraphRouteCalculation::GraphRouteCalculation(MapLayerSet* map, const MapFolderSet* folders,
                                             GraphManager& graph,
                                             const std::vector<Waypoint>& waypoints,
                                             const CalculationParams& params,
                                             std::unique_ptr<Route> previous,
                                             BlockadeSet* blockades)
    : map_(map),
      folders_(folders),
      graph_(graph),
      waypoints_(waypoints),
      params_(params),
      previous_(std::move(previous)),
      blockades_(blockades),
      stopCheck_(params.stopCheckPeriod, stop_),
      search_(graph),
      builder_(graph, search_, blockades) {
    search_.SetStopCheck(&stopCheck_);
    // Without a map there is no snapper, every waypoint comes back empty, and Start can succeed
    // only for an off-road route.
    if (map_ != nullptr) snapper_ = std::make_unique<RoadSnapper>(graph_, *map_);
}

GraphRouteCalculation::GraphRouteCalculation(MapLayerSet* map, const MapFolderSet* folders,
                                             GraphManager& graph, const uint32_t (&key)[2],
                                             const CalculationParams& params, int extra)
    : map_(map),
      folders_(folders),
      graph_(graph),
      params_(params),
      extra_(extra),
      blockades_(nullptr),
      stopCheck_(params.stopCheckPeriod, stop_),
      search_(graph),
      builder_(graph, search_, nullptr) {
    key_[0] = key[0];
    key_[1] = key[1];
    search_.SetStopCheck(&stopCheck_);
}

GraphRouteCalculation::~GraphRouteCalculation() {
    // Cancelling first wakes a worker that is parked; joining it straight away would wait for a
    // release that no one gives.
    if (GetState() == kCalculationRunning) Cancel(true);
    thread_.Join();
}

// The code and state are written before the events are set, so a thread woken by either event
// reads the final values. done_ has to come before attention_: Wait tests done_ again after
// attention_ wakes it and could otherwise go back to sleep.
void GraphRouteCalculation::Finish(int code) {
    {
        ScopedCriticalSection hold(lock_);
        resultCode_ = code;
        state_ = kCalculationFinished;
    }
    done_.Set();
    attention_.Set();
}

// Returns null when no row fits the request; the node limit is then set but the rest is left as it
// was, and both start methods give up.
const RouteProfile* GraphRouteCalculation::ApplyProfile() {
    search_.SetLimit(CalculationNodeLimit(params_.nodeLimit, graph_.NodeCapacity()));
    const RouteProfile* row = FindRouteProfile(params_);
    if (row == nullptr) return nullptr;
    // The blended cost gets a pointer to the mode inside params_, so params_ must stay in place
    // while the search can run.
    search_.SetCostFunction(row->cost, row->cost == &BlendedCost ? &params_.mode : nullptr);
    flagSetBase_ = row->flagSetBase;
    search_.SetForbiddenClasses(row->forbiddenClasses);
    builder_.SetForbiddenClasses(row->forbiddenClasses);
    if (snapper_ != nullptr) snapper_->SetForbiddenClasses(row->forbiddenClasses);
    search_.SetTurnRestrictions(row->turnRestrictions != 0);
    builder_.SetUseHeadings(row->useHeadings != 0);
    // The options combine as bits: avoiding tolls and ferries gives 1 + 8 = 9.
    search_.SetPenaltyMask(
        (params_.avoidToll != 0 ? 1u : 0u) | (params_.avoidUnpaved != 0 ? 2u : 0u) |
        (params_.thirdFlag != 0 ? 4u : 0u) | (params_.avoidFerry != 0 ? 8u : 0u));
    graph_.SetAvoidBlockades(params_.avoidBlockades != 0);
    builder_.SetAvoidBlockades(params_.avoidBlockades != 0);
    return row;
}

RoadPosition GraphRouteCalculation::SnapWaypoint(const Waypoint& w) {
    if (snapper_ == nullptr) return {};
    const RouteProfile* row = FindRouteProfile(params_);
    // The waypoint's heading counts only if the profile uses headings; otherwise the snapper is
    // told there is none.
    const int32_t heading = row != nullptr && row->useHeadings != 0 ? w.heading : kNoHeading;
    return snapper_->Snap(DegreesToSnapUnits(w.longitude), DegreesToSnapUnits(w.latitude), heading);
}

int GraphRouteCalculation::LegFlagSet(size_t leg) const {
    // The flags know the plain costs only: an avoided class makes other
    // edges the cheapest, which the flags may have pruned.
    if (params_.avoidToll != 0 || params_.avoidUnpaved != 0 || params_.thirdFlag != 0 ||
        params_.avoidFerry != 0)
        return -1;
    const Waypoint& a = waypoints_[leg];
    const Waypoint& b = waypoints_[leg + 1];
    // Only base 2 gives way on long legs: at 1,600 km it becomes 0, while base 9 stays 9. The
    // distance is measured between the waypoints as given, not along roads.
    if (flagSetBase_ == 2 &&
        HaversineDistance(a.longitude, a.latitude, b.longitude, b.latitude) > kLongLegMetres)
        return 0;
    return flagSetBase_;
}

// Returns 1 when a worker is left running and 0 when the calculation is already over. 0 is not a
// failure in itself, as an off-road route is finished here; the result code tells them apart.
int GraphRouteCalculation::Start() {
    {
        ScopedCriticalSection hold(lock_);
        state_ = kCalculationRunning;
        result_.reset();
    }
    if (graph_.HasGraph() == 0) {
        Finish(kRouteNoGraph);
        return 0;
    }
    // Both ends must be exact. ContinueLoose goes on until it meets an exact position, and the
    // last waypoint guarantees one.
    if (waypoints_.size() < 2 || waypoints_.front().loose != 0 || waypoints_.back().loose != 0) {
        Finish(kRouteFailed);
        return 0;
    }
    if (params_.routeType == CalculationParams::kOffRoad) {
        std::vector<DegreePoint> points;
        for (const Waypoint& w : waypoints_) points.push_back({w.longitude, w.latitude});
        // This runs on the caller's thread, so StoreResult skips parking for off-road routes: the
        // caller would wait for its own GetState.
        StoreResult(std::make_unique<DirectRoute>(points, params_.vehicle));
        Finish(kRouteFound);
        return 0;
    }
    if (ApplyProfile() == nullptr) {
        Finish(kRouteFailed);
        return 0;
    }
    graph_.SetDetailBlocks(nullptr, 0);
    positions_.clear();
    legFlagSets_.clear();
    // The worker starts first and waits until the waypoints are snapped: a
    // new thread takes a good while to be created and scheduled, and the
    // snapping hides that.
    abandoned_ = false;
    if (!thread_.Start(
            new MethodCallback<GraphRouteCalculation>(this, &GraphRouteCalculation::RunCalculation),
            true)) {
        Finish(kRouteFailed);
        return 0;
    }
    RoadPosition rejoin;
    buildMode_ = DecideRouteMode(rejoin);
    if (buildMode_ < 0) {
        AbandonWorker();
        Finish(kRouteFailed);
        return 0;
    }
    // Re-joining needs one leg, from the first waypoint to the re-join position, so the later
    // waypoints are not snapped. Otherwise four waypoints give three legs, three flag sets and
    // four positions.
    const size_t legs = buildMode_ == 2 ? 1 : waypoints_.size() - 1;
    const size_t snapped = buildMode_ == 2 ? 1 : waypoints_.size();
    for (size_t i = 0; i < snapped; ++i) {
        if (i < legs) legFlagSets_.push_back(LegFlagSet(i));
        const RoadPosition p = SnapWaypoint(waypoints_[i]);
        if (p.Empty()) {
            offRoadPoint_ = static_cast<int>(i);
            // The worker is joined before Finish, so done_ is not set while it still exists.
            AbandonWorker();
            Finish(kRouteFailed);
            return 0;
        }
        positions_.push_back({p, waypoints_[i].loose == 0});
    }
    if (buildMode_ == 2) positions_.push_back({rejoin, true});
    // Hands positions_, legFlagSets_ and buildMode_ to the worker; they must not be written here
    // after this.
    positioned_.Set();
    return 1;
}

// The flag must be set before the event, or the worker could wake, miss it and start calculating.
// The join cannot hang on a parked worker, since an abandoned one returns at once without parking
// or finishing.
void GraphRouteCalculation::AbandonWorker() {
    abandoned_ = true;
    positioned_.Set();
    thread_.Join();
}

int GraphRouteCalculation::StartContinuation() {
    {
        ScopedCriticalSection hold(lock_);
        state_ = kCalculationRunning;
    }
    if (graph_.HasGraph() == 0) {
        Finish(kRouteNoGraph);
        return 0;
    }
    // This path has no waypoints to snap and does not set positioned_, so all setup is done before
    // the thread starts.
    if (ApplyProfile() == nullptr) {
        Finish(kRouteFailed);
        return 0;
    }
    graph_.SetDetailBlocks(nullptr, 0);
    if (!thread_.Start(new MethodCallback<GraphRouteCalculation>(
                           this, &GraphRouteCalculation::RunContinuation),
                       true)) {
        Finish(kRouteFailed);
        return 0;
    }
    return 1;
}

// Besides reporting the state, this is the caller's half of the rendezvous. The state is copied
// before the worker is let in, so a call that releases it still reports running, even if the
// worker finishes meanwhile.
int GraphRouteCalculation::GetState() {
    int state = 0;
    bool parked = false;
    {
        ScopedCriticalSection hold(lock_);
        state = state_;
        // A worker woken by a stop does not set resumed_, so waiting for it here would hang.
        parked = parked_ && !stopWake_;
    }
    if (parked) {
        resume_.Set();
        // Waits without lock_, which the worker needs to leave the rendezvous.
        resumed_.WaitForever();
    }
    return state;
}

int GraphRouteCalculation::Wait() {
    // The caller is the thread that lets a parked worker in: waiting on the
    // done event alone would leave a worker that parks waiting for ever.
    while (!done_.Wait(0)) {
        attention_.WaitForever();
        GetState();
    }
    return GetState();
}

bool GraphRouteCalculation::IsWorkerParked() {
    ScopedCriticalSection hold(lock_);
    return parked_;
}

int GraphRouteCalculation::Cancel(bool force) {
    stop_.Set();
    {
        // A parked worker would wait for a release that no GetState gives
        // while we wait here: wake it, and it ends without the map data.
        ScopedCriticalSection hold(lock_);
        if (parked_) {
            stopWake_ = true;
            resume_.Set();
        }
    }
    // If the worker ends in time the code becomes cancelled, even if it had just found a route.
    // After a timeout without force, state and code are left as they are.
    if (done_.Wait(cancelTimeoutMs_)) {
        ScopedCriticalSection hold(lock_);
        state_ = kCalculationFinished;
        resultCode_ = kRouteCancelled;
    } else {
        if (timedOutHook_ != nullptr) timedOutHook_->Invoke();
        if (force) {
            // Joins without holding lock_, because the worker takes it in Finish and the two would
            // block each other.
            thread_.Join();
            ScopedCriticalSection hold(lock_);
            state_ = kCalculationFinished;
            resultCode_ = kRouteCancelledByForce;
        }
    }
    stop_.Reset();
    return GetState();
}

int GraphRouteCalculation::GetResultCode() {
    ScopedCriticalSection hold(lock_);
    return resultCode_;
}

std::unique_ptr<Route> GraphRouteCalculation::TakeResult() {
    ScopedCriticalSection hold(lock_);
    // Moves the route out, so a second call returns null.
    return std::move(result_);
}

bool GraphRouteCalculation::ParkWorker() {
    {
        ScopedCriticalSection hold(lock_);
        // Testing the stop under the same lock that sets parked_ closes the gap with Cancel:
        // either the stop is seen here, or Cancel finds parked_ set and wakes the worker.
        if (stopWake_ || stop_.Wait(0)) {
            stopped_ = true;
            return false;
        }
        parked_ = true;
    }
    // Set after parked_, so that a Wait woken by it finds the worker parked and releases it.
    attention_.Set();
    resume_.WaitForever();
    ScopedCriticalSection hold(lock_);
    if (stopWake_) {
        parked_ = false;
        stopped_ = true;
        return false;
    }
    return true;
}

// Must follow every ParkWorker that returned true, or the thread in GetState stays blocked. The
// flag is cleared before the event, since the next GetState could otherwise take the worker for
// parked again and wait for nothing.
void GraphRouteCalculation::ResumeWorker() {
    {
        ScopedCriticalSection hold(lock_);
        parked_ = false;
    }
    resumed_.Set();
}

// stopped_ remembers a stop that ended a park, even after Cancel has reset the event.
bool GraphRouteCalculation::StopSeen() { return stopped_ || stop_.Wait(0); }

MapFolder* GraphRouteCalculation::FirstMap() const {
    if (map_ == nullptr) return nullptr;
    // Area products take precedence; the plain products are used only when there are none.
    if (map_->AreaProductCount() > 0) return map_->AreaProductAt(0);
    return map_->ProductCount() > 0 ? map_->ProductAt(0) : nullptr;
}

void GraphRouteCalculation::DetailFor(uint32_t a, uint32_t b) {
    // Passes the two element ids along with the graph keys cut from them.
    const uint32_t keys[4] = {a, b, GraphKeyOf(a), GraphKeyOf(b)};
    graph_.SetDetailBlocks(keys, 4);
}

void GraphRouteCalculation::StoreResult(std::unique_ptr<Route> route) {
    route->SetMapSet(folders_);
    if (params_.routeType != CalculationParams::kOffRoad) {
        if (!ParkWorker()) return;  // stopped: the route goes with it
        TrimLegEnds(*route);
        route->RecomputeBounds();
        ResumeWorker();
    }
    ScopedCriticalSection hold(lock_);
    result_ = std::move(route);
}

int GraphRouteCalculation::RunCalculation() {
    // The positions and the build mode are written by Start before it lets
    // the worker go; a Start that failed lets it go only to end.
    positioned_.WaitForever();
    if (abandoned_) return 0;
    // Done is said only once the calculation has let go of the blockade set
    // and of every route it built: a caller may change the blockades or
    // start the next calculation as soon as Wait returns.
    Finish(Calculate());
    return 0;
}

int GraphRouteCalculation::Calculate() {
    // Declared first so that it is released last, after the route, yet still before RunCalculation
    // calls Finish.
    std::optional<BlockadeSet::CalculationScope> scope;
    if (blockades_ != nullptr) scope.emplace(*blockades_);
    std::unique_ptr<Route> route;
    if (buildMode_ == 0) {
        previous_.reset();
        route = std::make_unique<GraphRoute>();
        route->AddPart(std::make_unique<GraphRoutePart>(FirstMap(), &graph_));
    } else {
        route = std::move(previous_);
    }
    Route* building = route.get();
    const int r = BuildLegs(building);
    graph_.SetDetailBlocks(nullptr, 0);
    // A blockade is reported as such even if a stop was requested too; for other failures the stop
    // takes precedence.
    if (r == LegBuilder::kCrossesBlockade) return kRouteCrossesBlockade;
    if (r != 0 || StopSeen()) return StopSeen() ? kRouteCancelled : kRouteFailed;
    StoreResult(std::move(route));
    // Looks only at stopped_: a stop that comes after the route was stored does not undo it here,
    // and Cancel writes its own code.
    return stopped_ ? kRouteCancelled : kRouteFound;
}

// Loose positions are passed through without ending a leg. With A exact, B loose, C and D exact,
// the first round computes A to B, ContinueLoose extends it to C and moves i to 1, the increment
// makes it 2, and the second round computes C to D: two legs.
int GraphRouteCalculation::BuildLegs(Route*& route) {
    if (route == nullptr || route->PartCount() == 0) return kRouteFailed;
    RoutePart* part = route->PartAt(0);
    GraphRouteLeg* kept = nullptr;
    if (buildMode_ != 0) {
        if (part->LegCount() == 0) return kRouteFailed;
        kept = dynamic_cast<GraphRouteLeg*>(part->LegAt(0));
        if (kept == nullptr) return kRouteFailed;
    }
    for (size_t i = 0; i + 1 < positions_.size();) {
        if (legHook_ != nullptr) legHook_->Invoke();
        const CalculationPosition& a = positions_[i];
        const CalculationPosition& b = positions_[i + 1];
        DetailFor(a.road.elementId, b.road.elementId);
        search_.SelectFlagSet(legFlagSets_[std::min(i, legFlagSets_.size() - 1)]);
        SegmentList list;
        int32_t length = 0;
        int r = builder_.ComputeLeg(a.road, b.road, list, length);
        // Runs before the result is checked, so the blocks are lifted after a failed search as
        // well.
        graph_.UnblockAll(0);
        if (r != 0) return r == LegBuilder::kCrossesBlockade ? r : kRouteFailed;
        if (builder_.CompleteSegments(list, a.road) != 0) return kRouteFailed;
        if (!b.exact) {
            r = ContinueLoose(list, i, length);
            if (r != 0) return r;
        }
        ++i;
        if (buildMode_ == 0) {
            auto leg = std::make_unique<GraphRouteLeg>();
            leg->Segments() = std::move(list);
            leg->UpdateTotals();
            part->AddLeg(std::move(leg), false);
            continue;
        }
        // Modes 1 and 2 change just the first leg of the previous route, so the loop ends after
        // one round.
        if (buildMode_ == 1) {
            kept->Segments() = std::move(list);
            kept->UpdateTotals();
        } else {
            SpliceRejoin(*kept, list);
        }
        break;
    }
    return 0;
}

// Extends the list past a loose position: it steps back from the end, searches on to the next
// position and splices the two. After a 6000 m search the restart lies about 3000 m before the
// end. i is the caller's index and moves on by one for each position passed.
int GraphRouteCalculation::ContinueLoose(SegmentList& current, size_t& i, int32_t length) {
    do {
        SegmentList added;
        const RoadPosition restart = RestartPoint(current, AdaptiveDistance(length));
        // An empty restart point can also mean a stop while waiting for the map data, which
        // stopped_ tells apart.
        if (restart.Empty()) return stopped_ ? kStopped : kRouteFailed;
        ++i;
        if (i + 1 >= positions_.size()) return kRouteFailed;
        const CalculationPosition& b = positions_[i + 1];
        DetailFor(restart.elementId, b.road.elementId);
        search_.SelectFlagSet(legFlagSets_[std::min(i, legFlagSets_.size() - 1)]);
        const int r = builder_.ComputeLeg(restart, b.road, added, length);
        graph_.UnblockAll(0);
        if (r != 0) return r == LegBuilder::kCrossesBlockade ? r : kRouteFailed;
        if (builder_.CompleteSegments(added, positions_[i].road) != 0) return kRouteFailed;
        if (Splice(current, added) != 0) return kRouteFailed;
    } while (!positions_[i + 1].exact);
    return 0;
}

// Replaces the old start of the leg up to and including the first segment on the re-join edge.
// With old edges 7, 8, 9, 10, re-join edge 9 and new edges 21, 22, 9, the leg becomes 21, 22, 9,
// 10. If the edge is not found, the leg stays unchanged.
void GraphRouteCalculation::SpliceRejoin(GraphRouteLeg& leg, SegmentList& added) {
    std::deque<EdgeSegment>& segments = leg.Segments();
    const auto edge = static_cast<int32_t>(positions_[1].road.elementId);
    for (size_t k = 0; k < segments.size(); ++k) {
        if (segments[k].edgeId != edge) continue;
        segments.erase(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(k + 1));
        // Pushes from the last new segment to the first, because adding at the front reverses the
        // order.
        for (size_t j = added.size(); j > 0; --j) segments.push_front(std::move(added[j - 1]));
        leg.UpdateTotals();
        return;
    }
}

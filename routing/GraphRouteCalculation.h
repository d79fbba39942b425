// The route calculation over the routing graph. Start (on the UI thread)
// checks the request, decides how much of a previous route to keep, snaps
// the waypoints to roads and starts the worker thread, which builds one leg
// per pair of positions (cutting loose via points short at a junction),
// stores the route and finishes with a result code. A continuation instead
// computes the detours around one closed edge and collects their edges.
//
// Map data is shared with the UI thread, which draws from it: the worker
// touches it only inside a rendezvous. It parks and waits; the UI thread's
// next GetState lets it in and stands still until the worker has left the
// map data again. A stop request wakes a parked worker, which then ends
// with 1 without touching the map data.
//
// Threads: every public operation on the UI thread; the worker on its own.
// The graph is the worker's while it runs (the UI thread only queries its
// block cache, which has its own lock).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/Callback.h"
#include "base/CriticalSection.h"
#include "base/Event.h"
#include "base/Thread.h"
#include "routing/BlockadeSet.h"
#include "routing/LegBuilder.h"
#include "routing/RoadPosition.h"
#include "routing/RoadSnapper.h"
#include "routing/RouteCalculation.h"

class GraphManager;
class GraphRouteLeg;
class MapFolder;
class MapFolderSet;

// A snapped waypoint; exact unless it was a loose via point.
struct CalculationPosition {
    RoadPosition road;
    bool exact = true;
};

// Direction bits of a collected road: used in a forward detour along its
// stored direction (1) or against it (8), in a reverse detour along (2) or
// against (4).
inline constexpr uint8_t kDetourForwardAlong = 1;
inline constexpr uint8_t kDetourReverseAlong = 2;
inline constexpr uint8_t kDetourReverseAgainst = 4;
inline constexpr uint8_t kDetourForwardAgainst = 8;
// Failure bits of a continuation.
inline constexpr int kForwardDetourFailed = 1;
inline constexpr int kReverseDetourFailed = 2;
inline constexpr int kForwardFirstPartFailed = 4;
inline constexpr int kReverseFirstPartFailed = 8;
inline constexpr int kNoDetourEnds = -502;
inline constexpr int kDetourFailed = -612;

// The segment list of a leg (the leg's own type).
using SegmentList = std::deque<EdgeSegment>;

class GraphRouteCalculation : public RouteCalculation {
public:
    static constexpr uint32_t kDefaultCancelTimeoutMs = 3000;
    static constexpr double kLongLegMetres = 1500000.0;
    static constexpr int kMaxDetourWalk = 100;

    // A route calculation; `map` (may be null), `folders` (may be null),
    // `graph` and `blockades` (may be null) are borrowed. The calculation
    // owns `previous`.
    GraphRouteCalculation(MapLayerSet* map, const MapFolderSet* folders, GraphManager& graph,
                          const std::vector<Waypoint>& waypoints, const CalculationParams& params,
                          std::unique_ptr<Route> previous, BlockadeSet* blockades);
    // A blockade continuation around edge key[0] (key[1]: 0 both
    // directions, 1 forward detours only, 2 reverse detours only).
    GraphRouteCalculation(MapLayerSet* map, const MapFolderSet* folders, GraphManager& graph,
                          const uint32_t (&key)[2], const CalculationParams& params, int extra);
    // A running calculation is cancelled by force first.
    ~GraphRouteCalculation() override;

    int Start() override;
    int StartContinuation() override;
    int GetState() override;
    int Wait() override;
    int Cancel(bool force) override;
    int GetResultCode() override;
    std::unique_ptr<Route> TakeResult() override;

    // Once finished: the continuation's failure bits and collected roads
    // (edge id -> direction bits); the controller moves the map out.
    int FailureBits() const override { return failureBits_; }
    int OffRoadPoint() const override { return offRoadPoint_; }
    std::map<uint32_t, uint8_t>& CollectedRoads() { return collected_; }
    std::map<uint32_t, uint8_t> TakeCollectedRoads() override {
        return std::exchange(collected_, {});
    }
    // Decided by Start: 0 new route, 1 first leg of the previous route
    // recomputed, 2 re-joining the previous route.
    int BuildMode() const { return buildMode_; }
    const std::vector<CalculationPosition>& Positions() const { return positions_; }
    const std::vector<int>& LegFlagSets() const { return legFlagSets_; }

    // For tests: how long Cancel waits for the worker, a callback run on
    // the worker thread before each leg is searched, and one run by Cancel
    // when that wait has run out (both borrowed).
    void SetCancelTimeout(uint32_t ms) { cancelTimeoutMs_ = ms; }
    void SetLegHook(Callback* hook) { legHook_ = hook; }
    void SetCancelTimedOutHook(Callback* hook) { timedOutHook_ = hook; }
    // Whether the worker waits to be let into the map data.
    bool IsWorkerParked();

    // The build mode for the request, with the re-join position in mode 2;
    // -1 when one of the first two waypoints does not snap.
    int DecideRouteMode(RoadPosition& rejoin);
    // A position at the end of a well-connected segment about `budget`
    // metres before the end of the list. Empty when the worker was stopped
    // while waiting for the map data.
    RoadPosition RestartPoint(const SegmentList& list, int32_t budget);
    // 1 when no turn restriction of the node's other edges starts from
    // (or passes over) `edge`, else 0.
    int TurnAllowedAtNode(uint32_t edge, const GraphEdge* edges, int count);
    // Replaces the tail of `kept` from the first node both lists share by
    // the new list from there on; 0, or -1 when they share no node where a
    // turn is allowed.
    int Splice(SegmentList& kept, SegmentList& added);
    // Cuts every leg's first and last segment at the snapped positions.
    int TrimLegEnds(Route& route);

    // Continuation helpers (public for tests).
    int FindDetourEnds(uint32_t node, uint32_t previous, bool forward, bool firstPartOnly,
                       std::vector<uint32_t>& out, bool pickFastest);
    int ComputeDetour(uint32_t start, uint32_t target, SegmentList& out, int32_t& length);
    int CollectRoads(SegmentList& list, uint32_t entry, int direction);
    void MarkRoad(uint32_t edge, bool reversed, int direction);

private:
    // The first row that fits, with the search and snapper configured.
    const RouteProfile* ApplyProfile();
    void Finish(int code);
    int RunCalculation();
    // The worker's body: the result code, with nothing of it left running.
    int Calculate();
    int RunContinuation();
    int BuildLegs(Route*& route);
    int ContinueLoose(SegmentList& current, size_t& i, int32_t length);
    void StoreResult(std::unique_ptr<Route> route);
    // False when a stop woke the worker: it must leave the map data alone.
    bool ParkWorker();
    void ResumeWorker();
    bool StopSeen();
    // Ends a worker started by Start before the waypoints were snapped,
    // which then failed; returns once it has ended.
    void AbandonWorker();
    int LegFlagSet(size_t leg) const;
    RoadPosition SnapWaypoint(const Waypoint& w);
    void DetailFor(uint32_t a, uint32_t b);
    MapFolder* FirstMap() const;
    void SpliceRejoin(GraphRouteLeg& leg, SegmentList& added);
    int DetourPass(bool twoWay, const std::vector<uint32_t>& entries, uint32_t target,
                   int forwardBit, int reverseBit);

    class StopCheck : public Callback {
    public:
        StopCheck(int period, Event& stop) : period_(period), stop_(stop) {}
        int Invoke() override;

    private:
        int period_;
        int counter_ = 0;
        Event& stop_;
    };

    MapLayerSet* map_;
    const MapFolderSet* folders_;
    GraphManager& graph_;
    std::vector<Waypoint> waypoints_;
    CalculationParams params_;
    std::unique_ptr<Route> previous_;
    uint32_t key_[2] = {0, 0};
    int extra_ = 0;
    std::map<uint32_t, uint8_t> collected_;
    BlockadeSet* blockades_;
    int failureBits_ = 0;
    int offRoadPoint_ = -1;

    Event stop_{false};
    Event done_{false};
    Event resume_{true};
    Event resumed_{true};
    Event attention_{true};  // the worker parked or finished: wakes Wait
    Event positioned_{true};  // Start snapped the waypoints or gave up
    bool abandoned_ = false;  // set before positioned_ when Start gave up
    CriticalSection lock_;
    int state_ = kCalculationIdle;
    int resultCode_ = 0;
    std::unique_ptr<Route> result_;
    bool parked_ = false;
    bool stopWake_ = false;  // a stop request woke the parked worker

    StopCheck stopCheck_;
    RouteSearch search_;
    std::unique_ptr<RoadSnapper> snapper_;
    LegBuilder builder_;
    std::vector<CalculationPosition> positions_;
    int buildMode_ = 0;
    int flagSetBase_ = 0;
    std::vector<int> legFlagSets_;
    bool stopped_ = false;  // worker only: a park was ended by a stop
    uint32_t cancelTimeoutMs_ = kDefaultCancelTimeoutMs;
    Callback* legHook_ = nullptr;
    Callback* timedOutHook_ = nullptr;
    Thread thread_;  // last: joined before anything above goes
};

// A route request and the calculation that answers it: the waypoints and
// the parameters record the navigation controller fills, the table of
// route profiles that turns a vehicle and a mode into search settings, and
// the two abstract interfaces between the controller and the routing code:
// `Router` hands out calculations, `RouteCalculation` is started once,
// polled and then yields its `Route`.
//
// Threads: every operation of both interfaces is called on the UI thread; a
// calculation does its work on a thread of its own (GraphRouteCalculation.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/Route.h"
#include "routing/RouteSearch.h"

class BlockadeSet;
class GraphBlockCache;
class MapLayerSet;

struct Waypoint {
    static constexpr int kGpsPosition = 0;
    static constexpr int kFixedPoint = 5;

    int type = kFixedPoint;
    int loose = 0;  // 1: a via point that need not be met exactly
    double longitude = 0.0;
    double latitude = 0.0;
    int heading = -1000;  // whole degrees counter-clockwise from east; -1000 unknown
};

struct CalculationParams {
    static constexpr int kOffRoad = 3;
    static constexpr int kNeverRejoin = 100;

    int routeType = 1;  // 3 off-road, anything else a graph route
    int vehicle = 1;    // 1 car, 0 pedestrian
    int carFlag = 1;
    int reserved[3] = {0, 0, 0};
    uint8_t avoidToll = 0;
    uint8_t avoidUnpaved = 0;
    uint8_t thirdFlag = 0;
    uint8_t avoidFerry = 0;
    int mode = 100;  // 0 shortest, 100 fastest, else that percentage of time
    int rejoin = 1;  // jump level for re-joining the previous route; 100 never
    uint8_t avoidBlockades = 0;
    int stopCheckPeriod = 1024;  // search steps between stop polls; 0 never
    int unused = -1;
    uint32_t nodeLimit = 200000;
};

// The search settings of a vehicle and a search kind (0 shortest, 1
// fastest, 2 blended).
struct RouteProfile {
    int vehicle;
    int kind;
    uint32_t forbiddenClasses;
    EdgeCostFunction cost;
    int flagSetBase;
    uint8_t turnRestrictions;
    uint8_t useHeadings;
};

// The search kind of a mode: 0 for 0, 1 for 100, else 2.
int SearchKindOf(int mode);
// The first row for the parameters' vehicle and mode; null when none (a
// vehicle other than 0 and 1).
const RouteProfile* FindRouteProfile(const CalculationParams& params);

// Degrees to map units as the calculation snaps them: times 100000, plus
// 0.5, truncated toward zero (so -0.000124 gives -11, not -12).
int32_t DegreesToSnapUnits(double degrees);

// The distance before a loose via point around which the route looks for
// a junction to carry on from: a / 2 up to 20000 from 1000 m on, else a / 6
// and at least 20.
int32_t AdaptiveDistance(int32_t metres);

// The node limit a calculation's searches run under. The parameters' limit
// guards the memory of one search, but a map set larger than it was sized
// for (one graph over a whole country, whose flags narrow a search only to
// regions of tens of thousands of nodes) must still give every route it
// holds: the limit is raised to the nodes the graphs can hold, which no
// search labels more of. 0 stays 0 (every run refused).
uint32_t CalculationNodeLimit(uint32_t nodeLimit, uint64_t graphCapacity);

// Result codes of a finished calculation.
enum RouteResultCode : int {
    kRouteCancelled = 1,
    kRouteCancelledByForce = 2,
    kRouteFound = 3,
    kRouteFailed = 4,
    kRouteCrossesBlockade = 6,
    kRouteNoGraph = 7,
};

// The state of a calculation.
enum RouteCalculationState : int {
    kCalculationIdle = 0,
    kCalculationRunning = 1,
    kCalculationFinished = 2
};

class RouteCalculation {
public:
    virtual ~RouteCalculation() = default;
    // 1 when the worker thread runs; otherwise the calculation is already
    // finished and GetState / GetResultCode tell how.
    virtual int Start() = 0;
    // The same for a blockade continuation: 1, or finished with 7 or 4.
    virtual int StartContinuation() = 0;
    // 0 idle, 1 running, 2 finished. A worker waiting to use the map data
    // is let in, and the call returns once it is done with it.
    virtual int GetState() = 0;
    // Blocks until the calculation has finished, letting a parked worker
    // into the map data meanwhile as GetState does; then GetState.
    virtual int Wait() = 0;
    // Asks the worker to stop and waits up to 3000 ms; a forced cancel then
    // waits for the thread without limit. GetState afterwards.
    virtual int Cancel(bool force) = 0;
    // The result code once finished, 0 before.
    virtual int GetResultCode() = 0;
    // The route, now the caller's; null when there is none (or it was
    // taken).
    virtual std::unique_ptr<Route> TakeResult() = 0;
    // A finished blockade continuation: why detours could not be set up
    // (15: none could), and the roads it collected (edge id -> direction
    // bits), moved out. 0 and nothing for other calculations.
    virtual int FailureBits() const { return 0; }
    // After a failure: the index of the route point (0 the start, the last
    // the destination) that no road was found near; -1 when the failure lay
    // elsewhere.
    virtual int OffRoadPoint() const { return -1; }
    virtual std::map<uint32_t, uint8_t> TakeCollectedRoads() { return {}; }
};

class Router {
public:
    // `map` is borrowed (null: no map open) and handed to every calculation.
    explicit Router(MapLayerSet* map) : map_(map) {}
    virtual ~Router() = default;
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // A new idle calculation that owns `previous` from now on; null when
    // none can be made.
    virtual std::unique_ptr<RouteCalculation> CreateCalculation(
        const std::vector<Waypoint>& waypoints, const CalculationParams& params,
        std::unique_ptr<Route> previous) = 0;
    // A new idle blockade continuation around the closed edge `key[0]`
    // (key[1] selects the directions); null when none can be made.
    virtual std::unique_ptr<RouteCalculation> CreateContinuation(const uint32_t (&key)[2],
                                                                 const CalculationParams& params,
                                                                 int extra) = 0;
    virtual void MarkGraphDirty() {}
    // The result of the reload, or 0 when nothing was reloaded.
    virtual int ReloadGraph() { return 0; }
    virtual GraphBlockCache* GetGraphCache() { return nullptr; }
    // The closures the calculations respect; null when the router keeps none.
    virtual BlockadeSet* GetBlockadeSet() { return nullptr; }
    // The cache counters as text (appended to `out` after clearing it).
    virtual std::string& GetStatistics(std::string& out) = 0;

    MapLayerSet* Map() const { return map_; }

private:
    MapLayerSet* map_;
};

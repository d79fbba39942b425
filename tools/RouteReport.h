// A route on a map set as text, for trovika_route: between two graph nodes
// a route search, by time or by distance, for a car or a pedestrian, with
// or without an arc-flag set; between two points the program's own route
// calculation (each point snapped to the nearest road the vehicle may use,
// the leg built and cut at the points), so that the length is the one the
// program shows. The report gives the ends, the status, the cost, the
// path's edges, the labelled nodes, the time, and the route's length and
// duration.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mapdata/Rect.h"

struct RouteRequest {
    // Node ids; both 0: a route between the points below.
    uint32_t from = 0;
    uint32_t to = 0;
    int32_t fromX = 0, fromY = 0;  // map units
    int32_t toX = 0, toY = 0;
    bool distance = false;  // the distance cost instead of the time cost
    // The pedestrian profile: paths cars may not use, one-way streets both
    // ways, no turn bans, the shortest route; roads pedestrians may not use
    // are left out.
    bool pedestrian = false;
    int flagSet = -1;       // -1: arc flags off
    // Between nodes: the search may climb to the overview shortcuts (the
    // report then counts the shortcuts the route took, "shortcuts <n>").
    bool overview = false;
    // Between points: shown the bounds of the map set's graphs (map units;
    // empty without a graph) once the calculation has opened them and before
    // it runs; false stops the report there ("ends refused"), so that a caller
    // can refuse points far off the roads without opening the graph again.
    std::function<bool(const Rect&)> acceptEnds;
    // Between points: handed the whole report of a calculation that ran,
    // before the map set and the calculation are closed, so that a command
    // can write it and end its process there: the process's end frees what
    // closing them one by one would.
    std::function<void(const std::string&)> reportReady;
};

// The report for the map set at a device path. Between nodes, lines:
// "from <id>", "to <id>", "status <n>", "cost <n>", "edges <id> ...",
// "labelled <n>", "time <ms> ms", then for a found route "length <m> m" and
// "duration <s> s" (at the edges' speeds; 5 km/h on foot); "no graph
// (<code>)" alone when the search cannot start. Between points: "result
// <calculation result>", "status" (2 found, 4 not), "edges", "time", and
// the route's "length" and "duration" as the program reckons them; "no
// map" or "no graph" alone when the calculation cannot start, "ends
// refused" alone when acceptEnds refused them.
std::string DescribeRoute(const std::string& mapSetPath, const RouteRequest& request);

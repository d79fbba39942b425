// A route search on a map set's graph as text, for trovika_route: between
// two graph nodes, or between the nodes nearest two points, by time or by
// distance, for a car or a pedestrian, with or without an arc-flag set. The
// report gives the ends, the status, the cost, the path's edges, the
// labelled nodes, the time, and the route's length and duration.
#pragma once

#include <cstdint>
#include <string>

struct RouteRequest {
    // Node ids; 0 means: the node nearest the point below.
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
};

// The report for the map set at a device path. Lines: "from <id>", "to
// <id>", "status <n>", "cost <n>", "edges <id> ...", "labelled <n>",
// "time <ms> ms", then for a found route "length <m> m" and "duration <s> s"
// (at the edges' speeds; 5 km/h on foot); "no graph (<code>)" or "no node near ..." alone when the
// search cannot start.
std::string DescribeRoute(const std::string& mapSetPath, const RouteRequest& request);

// The id of the node of the graph set nearest the point (detailed blocks
// only) that has an edge whose class mask shares no bit with `forbidden`
// (0: any node), or 0 when the graphs hold none.
class GraphManager;
uint32_t NearestGraphNode(GraphManager& graph, int32_t x, int32_t y, uint32_t forbidden = 0);

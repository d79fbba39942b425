// Builds one leg of a route between two snapped positions: chooses the
// search's start and target nodes from the two edges, runs the route
// search, tests the raw path against the blockade set, and turns the path
// into edge segments that start with A's edge and end with B's edge.
// Connector edges become the two ordinary edges they stand for, with a
// turn-around spliced in before them; a car standing on a node whose path
// starts back along its own edge gets a turn-around too. CompleteSegments
// then turns every segment in travel direction and gives it the
// coordinates of its nodes.
//
// Edges blocked here (the start edge, the other edges of the start node)
// stay blocked until the calculation calls GraphManager::UnblockAll after
// the leg.
//
// Threads: the route calculation's only.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "mapdata/Route.h"
#include "routing/RoadPosition.h"

class BlockadeSet;
class GraphManager;
class RouteSearch;
struct GraphEdge;

class LegBuilder {
public:
    static constexpr int kCrossesBlockade = 6;
    static constexpr int kExcludedEdge = -1;
    static constexpr int kPathUnreadable = 3;

    // All borrowed; `blockades` may be null.
    LegBuilder(GraphManager& graph, RouteSearch& search, BlockadeSet* blockades)
        : graph_(graph), search_(search), blockades_(blockades) {}

    // The profile's forbidden classes (8: a pedestrian, who may walk
    // one-way roads both ways), whether positions on nodes use headings,
    // and whether a path over a closed road fails the leg.
    void SetForbiddenClasses(uint32_t mask) { forbidden_ = mask; }
    void SetUseHeadings(bool on) { useHeadings_ = on; }
    void SetAvoidBlockades(bool on) { avoidBlockades_ = on; }

    // 0 with the segments and the length in metres; 6 when the path crosses
    // a closed road and closures are avoided; -1 for B behind A on one
    // one-way edge with a missing node; 3 when the path cannot be read
    // back; the search status 4 (failed) or 5 (stopped); or a graph error.
    int ComputeLeg(const RoadPosition& a, const RoadPosition& b, std::deque<EdgeSegment>& segments,
                   int32_t& length);
    // Turns every segment in travel direction and fills its node
    // coordinates; 0 or a graph error.
    int CompleteSegments(std::deque<EdgeSegment>& segments, const RoadPosition& a);
    // Appends a turn-around from edge `edge` at node `node`; 0 (nothing
    // appended when none was found), or the walk's non-zero result.
    int TurnAround(std::deque<EdgeSegment>& segments, uint32_t edge, uint32_t node,
                   int32_t& length);
    // Cuts out a loop that the last turn-around made: the segments between
    // the first and the last visit of a turn-around node. The metres removed.
    int32_t RemoveLoop(std::deque<EdgeSegment>& segments);

private:
    int AppendEdge(std::deque<EdgeSegment>& segments, uint32_t id, GraphEdge& edge);
    // The node (or its twin in B's block) when B's edge has it, else 0.
    uint32_t Adjacent(const GraphEdge& eb, uint32_t node);

    GraphManager& graph_;
    RouteSearch& search_;
    BlockadeSet* blockades_;
    uint32_t forbidden_ = 1;
    bool useHeadings_ = false;
    bool avoidBlockades_ = false;
    std::set<uint32_t> connectorNodes_;
};

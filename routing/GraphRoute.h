// The route a graph calculation builds: a `GraphRoute` with one
// `GraphRoutePart` whose legs are `GraphRouteLeg`s of `EdgeSegment`s (the
// tree of mapdata/Route.h), and the part's junction query: the roads that
// meet at the end of a segment, each with its road category from the map.
//
// Threads: built on the calculation thread, queried on the UI thread once
// handed over; the graph and the road layer are the caller's to share.
#pragma once

#include <memory>
#include <vector>

#include "mapdata/Route.h"
#include "routing/GraphRecords.h"

class GraphManager;

class GraphRoute : public Route {
public:
    GraphRoute() = default;
};

// The segment of an edge oriented in travel direction: no geometry, type
// 34, the edge's id, flags, classes, nodes, length, speed and kind; the
// coordinates stay 0 until the leg is completed.
EdgeSegment MakeEdgeSegment(const GraphEdge& edge);

class GraphRoutePart : public RoutePart {
public:
    // Both borrowed: the first map of the route's map set and the graph of
    // the calculation.
    GraphRoutePart(MapFolder* firstMap, GraphManager* graph);

    // The edges at the segment's second node (and at its twins in other
    // blocks), each as an EdgeSegment pointing away from the node except
    // the segment's own edge, which points into it; each gets the category
    // of the road of `roads` at the node whose "mescal_id" is its edge id.
    // False, `out` unchanged, when the node or its edges cannot be read, a
    // twin has no edges, or a branch has no road.
    bool GetJunctionBranches(const RouteSegment& segment,
                             std::vector<std::unique_ptr<RouteSegment>>& out,
                             MapObjectSource* roads) override;

    GraphManager* Graph() const { return graph_; }

private:
    GraphManager* graph_;
};

// The class of a road category at a junction: -1 minor, +1 major, 0 other.
int JunctionClassOf(int32_t category);
// When the branches hold both classes -1 and +1, every branch of class +1
// takes the category of its minor counterpart (4..7 -> 12, 8, 9 -> 13,
// 10 -> 15, 11 -> 17, 22 -> 18).
void DowngradeMajorBranches(std::vector<std::unique_ptr<RouteSegment>>& branches);

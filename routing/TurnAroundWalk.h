// A way for the vehicle to turn round: from an edge and one of its nodes,
// with that edge closed, follow the road away from it to the nearest
// junction, and there find the cheapest loop: into one of the junction's
// other roads, back to the junction another way, and back along the road
// to the starting node.
//
// The walk switches the search's arc flags and level transitions off and
// limits it to 5000 nodes per loop search; it leaves arc flags on, the node
// limit restored, level transitions off and every edge it closed reopened.
//
// Threads: the route calculation's, built on the stack for one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BlockadeSet;
class GraphManager;
class RouteSearch;
struct GraphEdge;

class TurnAroundWalk {
public:
    static constexpr uint32_t kLoopNodeLimit = 5000;
    static constexpr size_t kMaxClosedEdges = 100;

    static constexpr int kJunction = 0;
    static constexpr int kDeadEnd = 1;
    static constexpr int kOneWay = 2;

    // All borrowed; `blockades` may be null.
    TurnAroundWalk(GraphManager& graph, RouteSearch& search, BlockadeSet* blockades)
        : graph_(graph), search_(search), blockades_(blockades) {}

    // kJunction when a junction was reached (Result holds the cheapest
    // loop, or is empty when no branch gave one), kDeadEnd when the road
    // ends, kOneWay when a one-way road stops the walk before a junction,
    // or a negative graph error.
    int Run(uint32_t startEdge, uint32_t node);
    // The search cost (> 0) of a way from the branch's far node back to
    // the junction that does not use the branch, its edges in `path`; or a
    // negative value when there is none. Closed edges crossed on the way
    // are closed for the search and it tries again, up to 100 closed edges.
    int64_t FindLoop(uint32_t branchId, const GraphEdge& branch, std::vector<uint32_t>& path);

    const std::vector<uint32_t>& Result() const { return result_; }

private:
    int Walk(uint32_t edge, uint32_t node);

    GraphManager& graph_;
    RouteSearch& search_;
    BlockadeSet* blockades_;
    std::vector<uint32_t> result_;
};

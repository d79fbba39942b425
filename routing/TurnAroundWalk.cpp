/*
 * Follows the road away from a closed start edge while each node joins exactly two edges, then
 * tries the branches of the junction it reaches. Each usable branch gets a loop search of its own,
 * and the cheapest loop is wrapped in the followed road, out and back. Run, Walk and FindLoop
 * share one graph and one search, so edges closed in one stage stay closed for the searches after
 * it until they are reopened. The result stays in result_ until the next Run.
 */
#include "routing/TurnAroundWalk.h"

#include "routing/BlockadeSet.h"
#include "routing/GraphManager.h"
#include "routing/RouteSearch.h"

int TurnAroundWalk::Run(uint32_t startEdge, uint32_t node) {
    graph_.BlockEdge(startEdge, 0);
    result_.clear();
    search_.SetArcFlags(false);
    search_.SetLevelTransitions(false);
    const uint32_t limit = search_.Limit();
    search_.SetLimit(kLoopNodeLimit);
    // Walk returns from several places; keeping it apart from Run lets the settings below be
    // restored after each of them.
    const int result = Walk(startEdge, node);
    graph_.UnblockEdge(startEdge, 0);
    search_.SetArcFlags(true);
    search_.SetLimit(limit);
    return result;
}

int TurnAroundWalk::Walk(uint32_t e, uint32_t n) {
    std::vector<uint32_t> chain;
    GraphEdge edges[kGraphMaxNodeEdges];
    int count = graph_.GetNodeEdges(n, edges, 1);
    // Two edges mean no choice of road: arriving by 7 at a node with 7 and 9, the walk takes 9.
    while (count == 2) {
        const GraphEdge& next = edges[0].id == e ? edges[1] : edges[0];
        if ((next.flags & kEdgeOneWay) != 0) return kOneWay;
        chain.push_back(next.id);
        e = next.id;
        n = next.second;
        count = graph_.GetNodeEdges(n, edges, 1);
    }
    if (count < 0) return count;
    if (count <= 1) return kDeadEnd;
    int64_t best = 0;
    for (int i = 0; i < count; ++i) {
        const GraphEdge& b = edges[i];
        if (b.id == e || (b.classMask & search_.ForbiddenClasses()) != 0 ||
            (b.flags & (kEdgeConnector | kEdgeReversed | kEdgeMissingNode)) != 0)
            continue;
        std::vector<uint32_t> loop;
        const int64_t c = FindLoop(b.id, b, loop);
        // Failed searches are negative, and of equal costs the first stays.
        if (c <= 0 || (!result_.empty() && c >= best)) continue;
        // Chain 3, 4 with branch 8 and loop 9, 10 gives 3, 4, 8, 9, 10, 4, 3.
        result_ = chain;
        result_.push_back(b.id);
        result_.insert(result_.end(), loop.begin(), loop.end());
        result_.insert(result_.end(), chain.rbegin(), chain.rend());
        best = c;
    }
    return kJunction;
}

int64_t TurnAroundWalk::FindLoop(uint32_t x, const GraphEdge& b, std::vector<uint32_t>& path) {
    // Only edges that were open are reopened at the end, so that the walk's
    // own start edge stays closed; every crossed edge counts towards the
    // limit, so a path that keeps crossing closed edges ends the search.
    std::vector<uint32_t> closed;
    // The branch itself is the first closing.
    size_t closings = 1;
    if (graph_.IsEdgeBlocked(x) == 0) closed.push_back(x);
    graph_.BlockEdge(x, 0);
    int64_t v = 0;
    do {
        path.clear();
        search_.Run(b.second, b.first, x, 0);
        if (search_.Status() != SearchStatus::kFound) {
            v = -static_cast<int64_t>(search_.Status());
        } else if (search_.ExtractPath(path, true) != 0) {
            v = -4;
        } else if (graph_.GetAvoidBlockades() && blockades_ != nullptr &&
                   blockades_->PathCrossesBlockade(path)) {
            for (uint32_t edge : blockades_->TakeCrossed()) {
                if (graph_.IsEdgeBlocked(edge) == 0) closed.push_back(edge);
                graph_.BlockEdge(edge, 0);
                ++closings;
            }
            path.clear();
            v = closings < kMaxClosedEdges ? 0 : -4;
        } else if (!path.empty() && path.front() == x) {
            v = -4;
        } else {
            // A loop of no cost would read as "search again".
            v = search_.BestCost() > 0 ? int64_t{search_.BestCost()} : -4;
        }
    } while (v == 0);
    for (uint32_t edge : closed) graph_.UnblockEdge(edge, 0);
    return v;
}

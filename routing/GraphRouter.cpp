/*
 * Holds the routing graph and the blockade set made over it, and hands both to each new route
 * calculation. Pending blockades are applied before a calculation is made. Reloading takes two
 * steps: one call marks the graph dirty, and a later ReloadGraph does the work.
 */
#include "routing/GraphRouter.h"

#include <cstdio>

#include "routing/BlockadeSet.h"
#include "routing/GraphManager.h"
#include "routing/GraphRouteCalculation.h"

GraphRouter::GraphRouter(MapLayerSet* map, const MapFolderSet* folders, int64_t budget)
    : Router(map), folders_(folders) {
    // The early return leaves graph_ and blockades_ null, so the methods below test the pointers
    // before they use them.
    if (folders_ == nullptr) return;
    graph_ = std::make_unique<GraphManager>(folders_, budget);
    // A map set without graph files still gets its (empty) graph: its
    // calculations report the missing graph themselves.
    graph_->LoadGraphs();
    blockades_ = std::make_unique<BlockadeSet>(*graph_);
}

GraphRouter::~GraphRouter() {
    // The blockade set refers to the graph: it goes first.
    blockades_.reset();
    graph_.reset();
}

std::unique_ptr<RouteCalculation> GraphRouter::CreateCalculation(
    const std::vector<Waypoint>& waypoints, const CalculationParams& params,
    std::unique_ptr<Route> previous) {
    if (graph_ == nullptr) return nullptr;
    if (blockades_ != nullptr) blockades_->ApplyPending();
    return std::make_unique<GraphRouteCalculation>(Map(), folders_, *graph_, waypoints, params,
                                                   std::move(previous), blockades_.get());
}

std::unique_ptr<RouteCalculation> GraphRouter::CreateContinuation(const uint32_t (&key)[2],
                                                                  const CalculationParams& params,
                                                                  int extra) {
    if (blockades_ != nullptr) {
        // The key is set before ApplyPending runs, and both come before the calculation is made.
        // The calculation gets the key itself but, unlike the one from CreateCalculation, no
        // blockade set.
        blockades_->SetCurrentKey({key[0], key[1]});
        blockades_->ApplyPending();
    }
    if (graph_ == nullptr) return nullptr;
    return std::make_unique<GraphRouteCalculation>(Map(), folders_, *graph_, key, params, extra);
}

void GraphRouter::MarkGraphDirty() {
    if (graph_ != nullptr && !dirty_) dirty_ = true;
}

int GraphRouter::ReloadGraph() {
    if (graph_ == nullptr || !dirty_) return 0;
    const int r = graph_->LoadGraphs();
    // Cleared whatever LoadGraphs answered: the next call returns 0 without loading until
    // MarkGraphDirty is called again.
    dirty_ = false;
    return r;
}

GraphBlockCache* GraphRouter::GetGraphCache() {
    return graph_ != nullptr ? &graph_->Cache() : nullptr;
}

std::string& GraphRouter::GetStatistics(std::string& out) {
    out.clear();
    if (graph_ == nullptr) return out;
    const GraphCacheStatistics s = graph_->Cache().GetStatistics();
    char text[1024];
    const int n = std::snprintf(text, sizeof text,
                                "graphs loaded: %d\ngraphs unloaded: %d\nflags loaded: %d\n"
                                "flags unloaded: %d\ngraphs cached: %d\nflags cached: %d\n"
                                "mem usage: %d\n",
                                s.blockLoads, s.blockEvictions, s.flagLoads, s.flagEvictions,
                                s.blocksCached, s.flagBlocksCached, s.memoryUsed);
    // A negative count means that formatting failed, and `out` stays empty. Longer output is cut
    // to 1023 characters and still terminated, so that appending it as a C string stays within the
    // buffer.
    if (n > 0) out.append(text);
    return out;
}

uint32_t GraphRouter::GetGraphFormatCode() const {
    return graph_ != nullptr ? graph_->GetFormatCode() : 0;
}

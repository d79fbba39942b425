// The router over the routing graphs of the current map set: loads the
// graph set when it is made, keeps the blockade set beside it, and hands
// out graph calculations and blockade continuations. A router without a
// folder set has no graph and hands out nothing; one whose map set has no
// graph files hands out calculations that finish with "no routing graph".
//
// Threads: the UI thread; the graph must not be reloaded while a
// calculation runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "routing/RouteCalculation.h"

class BlockadeSet;
class GraphManager;
class MapFolderSet;

class GraphRouter : public Router {
public:
    // `map` and `folders` are borrowed (either may be null); `budget` is the
    // graph cache's (below 1: its default).
    GraphRouter(MapLayerSet* map, const MapFolderSet* folders, int64_t budget);
    ~GraphRouter() override;

    std::unique_ptr<RouteCalculation> CreateCalculation(const std::vector<Waypoint>& waypoints,
                                                        const CalculationParams& params,
                                                        std::unique_ptr<Route> previous) override;
    std::unique_ptr<RouteCalculation> CreateContinuation(const uint32_t (&key)[2],
                                                         const CalculationParams& params,
                                                         int extra) override;
    void MarkGraphDirty() override;
    int ReloadGraph() override;
    GraphBlockCache* GetGraphCache() override;
    std::string& GetStatistics(std::string& out) override;
    // The graph's data format code; 0 without a graph.
    uint32_t GetGraphFormatCode() const;

    GraphManager* Graph() const { return graph_.get(); }
    BlockadeSet* Blockades() const { return blockades_.get(); }
    BlockadeSet* GetBlockadeSet() override { return blockades_.get(); }
    bool IsDirty() const { return dirty_; }

private:
    const MapFolderSet* folders_;
    std::unique_ptr<GraphManager> graph_;
    std::unique_ptr<BlockadeSet> blockades_;
    bool dirty_ = false;
};

// Routing across a 2 x 2 tiled Monaco: the graph is cut where the tiles
// meet, routes between tiles cross the joining roads, and the arc flags and
// overview shortcuts change none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/MapFolderSet.h"
#include "routing/GraphManager.h"
#include "routing/RouteCalculation.h"
#include "routing/RouteSearch.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tests/tools/RouteAidsCheck.h"
#include "tools/DeviceFile.h"
#include "tools/OsmGraphCompiler.h"
#include "tools/OsmTiledExtract.h"

namespace {

class TiledRoutingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        const std::string extract = root_->HostPath("\\country.osm.pbf");
        graph_ = new OsmGraph;
        ok_ = WriteTiledExtract(MonacoExtract(), extract, 2, &summary_, error_) &&
              BuildOsmGraph(extract, *graph_, error_);
        // The graph alone makes the map set the route report reads.
        if (ok_ && !(MakeDeviceFolders("\\Map\\fra") &&
                     SaveEncodedGraph("\\Map\\fra\\d1", graph_->encoded))) {
            ok_ = false;
            error_ = "cannot write the graph files";
        }
    }
    static void TearDownTestSuite() {
        delete graph_;
        delete root_;
    }
    void SetUp() override {
        if (root_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_TRUE(ok_) << error_;
    }

    // The tile (row * 2 + column) of a node.
    static int TileOf(const GraphInputNode& n) {
        const int column = static_cast<int>((n.x / 1e5 - summary_.west) / summary_.tileWidth);
        const int row = static_cast<int>((n.y / 1e5 - summary_.south) / summary_.tileHeight);
        return std::clamp(row, 0, 1) * 2 + std::clamp(column, 0, 1);
    }

    static TempDeviceRoot* root_;
    static TiledExtractSummary summary_;
    static OsmGraph* graph_;
    static bool ok_;
    static std::string error_;
};
TempDeviceRoot* TiledRoutingTest::root_ = nullptr;
TiledExtractSummary TiledRoutingTest::summary_;
OsmGraph* TiledRoutingTest::graph_ = nullptr;
bool TiledRoutingTest::ok_ = false;
std::string TiledRoutingTest::error_;

TEST_F(TiledRoutingTest, BlocksAreCutWhereTheTilesMeet) {
    // Most blocks lie inside one tile, so that few junctions sit on block
    // borders and the flags stay cheap to compute.
    const GraphInput& in = graph_->input;
    ASSERT_GT(in.bisectBlocks, 4);
    const std::vector<int> blockOf = PartitionGraphNodes(in);
    std::map<int, std::set<int>> tilesOf;
    for (size_t i = 0; i < in.nodes.size(); ++i) tilesOf[blockOf[i]].insert(TileOf(in.nodes[i]));
    EXPECT_EQ(static_cast<int>(tilesOf.size()), in.bisectBlocks);
    int straddling = 0;
    for (const auto& [block, tiles] : tilesOf) straddling += tiles.size() > 1 ? 1 : 0;
    EXPECT_LE(straddling, 0) << "of " << tilesOf.size() << " blocks";
}

TEST_F(TiledRoutingTest, RoutesBetweenTilesCrossTheLinksAndTheAidsChangeNone) {
    std::set<int64_t> linkWays;
    for (const TiledExtractLink& link : summary_.links) linkWays.insert(link.way);
    std::map<uint32_t, int64_t> wayOf;
    for (const OsmGraphEdge& e : graph_->edges) wayOf[e.edgeId] = e.wayId;
    for (const route_aids::Profile& profile : route_aids::kProfiles) {
        SCOPED_TRACE(profile.name);
        // Junctions the traveller may start from, with their tiles.
        std::vector<std::pair<uint32_t, int>> junctions;
        for (size_t i = 0; i < graph_->edges.size(); ++i) {
            if (!(profile.foot ? graph_->edges[i].foot : graph_->edges[i].car)) continue;
            const auto node = static_cast<size_t>(graph_->input.edges[i].from);
            junctions.push_back({graph_->encoded.nodeIds[node], TileOf(graph_->input.nodes[node])});
        }
        std::mt19937 random(109);
        std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        std::vector<size_t> apart;  // links at least between the pair's tiles
        while (pairs.size() < 50) {
            const auto [from, fromTile] = junctions[pick(random)];
            const auto [to, toTile] = junctions[pick(random)];
            if (fromTile == toTile) continue;
            pairs.push_back({from, to});
            // A1 and B2 lie two links apart, the others one.
            apart.push_back(fromTile + toTile == 3 ? 2 : 1);
        }
        const route_aids::Totals totals = route_aids::CompareRoutes("\\Map", profile, pairs);
        for (size_t k = 0; k < pairs.size(); ++k) {
            const std::string& report = totals.reports[k];
            ASSERT_EQ(route_aids::ReportValue(report, "status"), "2") << report;
            size_t links = 0;
            std::stringstream edges(route_aids::ReportValue(report, "edges"));
            for (std::string id; edges >> id;)
                links += linkWays.count(wayOf[static_cast<uint32_t>(std::stoul(id, nullptr, 0))]);
            EXPECT_GE(links, apart[k]) << report;
        }
        EXPECT_LT(totals.labelledWith * 2, totals.labelledWithout);
        if (!profile.foot) {
            // The graph is alone in its map set: under its flags no shortcut
            // leads anywhere its own edges do not, so the search stays off
            // the overview. Without flags it climbs, takes shortcuts, and
            // the routes stay the same.
            EXPECT_EQ(totals.shortcuts, 0) << "the flags keep the search off the overview";
            int taken = 0;
            for (size_t k = 0; k < 10; ++k) {
                RouteRequest request;
                request.from = pairs[k].first;
                request.to = pairs[k].second;
                request.distance = profile.distance;
                request.overview = true;
                const std::string climbed = DescribeRoute("\\Map", request);
                EXPECT_EQ(route_aids::ReportValue(climbed, "edges"),
                          route_aids::ReportValue(totals.reports[k], "edges"))
                    << climbed;
                taken += std::atoi(route_aids::ReportValue(climbed, "shortcuts").c_str());
            }
            EXPECT_GT(taken, 0) << "without flags the search climbs to the overview";
        }
        std::printf("%s: %llu nodes labelled with flags and overview, %llu without; %d "
                    "shortcuts taken\n",
                    profile.name, static_cast<unsigned long long>(totals.labelledWith),
                    static_cast<unsigned long long>(totals.labelledWithout), totals.shortcuts);
    }
}

TEST_F(TiledRoutingTest, TheCalculationsLimitGrowsWithTheMapSetAndStillStopsASearch) {
    // A route from one corner tile to the other without flags (as when
    // tolls are avoided) labels most of the country. Under a limit sized
    // for a smaller map it fails with the limit's error; the calculation's
    // limit, raised to what the graph can hold, finds it at the same cost.
    MapFolderSet folders;
    folders.Scan("\\Map");
    GraphManager graph(&folders, 0);
    ASSERT_EQ(graph.LoadGraphs(), 0);
    ASSERT_GE(graph.NodeCapacity(), graph_->input.nodes.size());
    uint32_t from = 0, to = 0;
    for (size_t i = 0; i < graph_->edges.size(); ++i) {
        if (!graph_->edges[i].car) continue;
        const auto node = static_cast<size_t>(graph_->input.edges[i].from);
        const int tile = TileOf(graph_->input.nodes[node]);
        if (tile == 0 && from == 0) from = graph_->encoded.nodeIds[node];
        if (tile == 3) to = graph_->encoded.nodeIds[node];
    }
    ASSERT_NE(from, 0u);
    ASSERT_NE(to, 0u);
    RouteSearch search(graph);
    search.SetArcFlags(false);
    search.SetLimit(UINT32_MAX);
    search.Run(from, to, 0, 0);
    ASSERT_EQ(search.Status(), SearchStatus::kFound);
    const uint32_t cost = search.BestCost(), needed = search.LabelledNodes();
    search.Clear();
    ASSERT_GT(needed, 1000u);

    const uint64_t capacity = graph.NodeCapacity();
    const struct {
        uint32_t limit;
        SearchStatus status;
        SearchFailure failure;
    } cases[] = {
        {needed - 1, SearchStatus::kFailed, SearchFailure::kLimitExceeded},
        {needed, SearchStatus::kFound, SearchFailure::kNone},
        {CalculationNodeLimit(needed - 1, capacity), SearchStatus::kFound, SearchFailure::kNone},
        {CalculationNodeLimit(1000, capacity), SearchStatus::kFound, SearchFailure::kNone},
        {CalculationNodeLimit(0, capacity), SearchStatus::kFailed, SearchFailure::kZeroLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", " << needed << " needed");
        search.SetLimit(c.limit);
        search.Run(from, to, 0, 0);
        EXPECT_EQ(search.Status(), c.status);
        EXPECT_EQ(search.Failure(), c.failure);
        if (c.status == SearchStatus::kFound) {
            EXPECT_EQ(search.BestCost(), cost);
        }
        search.Clear();
    }
    // A limit above what the graph holds is kept.
    EXPECT_EQ(CalculationNodeLimit(UINT32_MAX, capacity), UINT32_MAX);
}

}  // namespace

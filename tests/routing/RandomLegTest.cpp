// Legs between random points of a generated street grid, snapped through a
// fake road layer whose roads carry the edge ids the graph encoder gave
// them: every leg is a chain of segments joined end to start, from the
// snapped start edge to the snapped target edge, each driven the way its
// road allows, and the part between its first and last edge costs what a
// plain Dijkstra between those two nodes costs.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <random>
#include <utility>

#include "routing/LegBuilder.h"
#include "routing/RoadSnapper.h"
#include "routing/RouteSearch.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/routing/GraphWorld.h"
#include "tests/routing/SearchOracle.h"

namespace {

// The network's class codes moved up by one, so that code 0 (the word a
// closed edge decodes with) is refused by every profile.
GraphInput Network(uint32_t seed) {
    GraphInput in = oracle::RandomNetwork({seed, 12, 2, 0});
    for (GraphInputEdge& e : in.edges) ++e.classCode;
    in.classMasks.insert(in.classMasks.begin(), 0xFFFFFFFF);
    return in;
}

TEST(RandomLegTest, LegsAreConnectedChainsWhoseMiddleCostsAPlainDijkstra) {
    const GraphInput in = Network(11);
    const EncodedGraph encoded = EncodeGraph(in);
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", encoded));
    GraphManager& graph = world.Load();

    auto* layer = new fake::Layer({kEdgeIdColumnName});
    std::map<uint32_t, size_t> edgeOf;
    for (size_t e = 0; e < in.edges.size(); ++e) {
        const GraphInputNode& a = in.nodes[size_t(in.edges[e].from)];
        const GraphInputNode& b = in.nodes[size_t(in.edges[e].to)];
        fake::Object o;
        o.id = int64_t(e) + 1;
        o.shape = kGeometrySegment;
        o.points = {a.x, a.y, b.x, b.y};
        o.ints = {{0, int32_t(encoded.edgeIds[e])}};
        layer->Add(o);
        edgeOf[encoded.edgeIds[e]] = e;
    }
    std::map<std::pair<int32_t, int32_t>, int> nodeAt;
    for (size_t i = 0; i < in.nodes.size(); ++i) nodeAt[{in.nodes[i].x, in.nodes[i].y}] = int(i);
    const std::unique_ptr<MapLayerSet> map =
        fake::MakeMap({0.0, -1.0, 2.0, 1.0}, {{kRoadLayerName, layer}});

    RoadSnapper snapper(graph, *map);
    snapper.SetForbiddenClasses(1);
    RouteSearch search(graph);
    search.SetLimit(1000000);
    search.SetArcFlags(false);
    LegBuilder builder(graph, search, nullptr);
    const oracle::Profile profile{oracle::Cost::kTime};

    std::mt19937 rng(11);
    int built = 0;
    for (int k = 0; k < 200; ++k) {
        const int32_t ax = int32_t(rng() % 11500), ay = int32_t(rng() % 11500);
        const int32_t bx = int32_t(rng() % 11500), by = int32_t(rng() % 11500);
        SCOPED_TRACE(testing::Message() << "leg " << k << ": (" << ax << ", " << ay << ") -> ("
                                        << bx << ", " << by << ")");
        const RoadPosition a = snapper.Snap(ax, ay, kNoHeading);
        const RoadPosition b = snapper.Snap(bx, by, kNoHeading);
        ASSERT_FALSE(a.Empty());
        ASSERT_FALSE(b.Empty());
        std::deque<EdgeSegment> leg;
        int32_t length = 0;
        const int r = builder.ComputeLeg(a, b, leg, length);
        graph.UnblockAll(0);
        if (r == int(SearchStatus::kFailed)) continue;
        ASSERT_EQ(r, 0);
        ASSERT_EQ(builder.CompleteSegments(leg, a), 0);
        ++built;
        ASSERT_FALSE(leg.empty());
        EXPECT_EQ(uint32_t(leg.front().edgeId), a.elementId);
        EXPECT_EQ(uint32_t(leg.back().edgeId), b.elementId);
        int32_t sum = 0;
        for (size_t i = 0; i < leg.size(); ++i) {
            sum += leg[i].length;
            if (i + 1 < leg.size()) {
                EXPECT_EQ(leg[i].secondX, leg[i + 1].firstX) << "segment " << i;
                EXPECT_EQ(leg[i].secondY, leg[i + 1].firstY) << "segment " << i;
            }
        }
        EXPECT_EQ(length, sum);
        if (leg.size() < 2) continue;
        const int from = nodeAt.at({leg.front().secondX, leg.front().secondY});
        const int to = nodeAt.at({leg.back().firstX, leg.back().firstY});
        uint64_t cost = 0;
        for (size_t i = 1; i + 1 < leg.size(); ++i) {
            const size_t e = edgeOf.at(uint32_t(leg[i].edgeId));
            const int dir = in.nodes[size_t(in.edges[e].from)].x == leg[i].firstX &&
                                    in.nodes[size_t(in.edges[e].from)].y == leg[i].firstY
                                ? 0
                                : 1;
            const uint64_t c = oracle::DirectionCost(in, e, dir, profile);
            ASSERT_NE(c, oracle::kUnreached) << "segment " << i << " may not be driven so";
            cost += c;
        }
        EXPECT_EQ(cost, oracle::Distances(in, from, profile)[size_t(to)]);
    }
    EXPECT_GT(built, 150);
}

}  // namespace

// trovika_route's report on a small written map set.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/TempDeviceRoot.h"
#include "tools/GraphEncoder.h"
#include "tools/RouteReport.h"

namespace {

//   0 --- 1 --- 2      three 100 m streets; 1 - 2 is one-way eastwards
//   |
//   3
GraphInput Streets() {
    GraphInput in;
    in.gridCells = 1;
    in.classMasks = {0x2};
    in.nodes = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {0, 100, 0}};
    in.edges = {{0, 1, 100}, {1, 2, 100}, {0, 3, 100}};
    in.edges[1].oneWay = true;
    return in;
}

std::string Hex(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", id);
    return text;
}

TEST(RouteReportTest, ReportsTheSearchBetweenNodesAndNeedsAMapBetweenPoints) {
    TempDeviceRoot root;
    root.MakeDir("\\maps\\pol");
    const EncodedGraph g = EncodeGraph(Streets());
    ASSERT_TRUE(SaveEncodedGraph("\\maps\\pol\\d1", g));

    RouteRequest byNodes;
    byNodes.from = g.nodeIds[3];
    byNodes.to = g.nodeIds[2];
    byNodes.distance = true;
    const std::string report = DescribeRoute("\\maps", byNodes);
    const std::string expected = "from " + Hex(g.nodeIds[3]) + "\nto " + Hex(g.nodeIds[2]) +
                                 "\nstatus 2\ncost 300\nedges " + Hex(g.edgeIds[2]) + " " +
                                 Hex(g.edgeIds[0]) + " " + Hex(g.edgeIds[1]) + "\nlabelled ";
    EXPECT_EQ(report.substr(0, expected.size()), expected) << report;

    // Between points the program's calculation snaps to roads: a graph
    // without a map to snap on cannot start it (the Monaco test routes
    // between points on the compiled map).
    RouteRequest byPoints;
    byPoints.fromX = 190;
    byPoints.fromY = 5;
    byPoints.toX = 3;
    byPoints.toY = -4;
    EXPECT_EQ(DescribeRoute("\\maps", byPoints), "no map\n");

    EXPECT_EQ(DescribeRoute("\\nothing", byNodes).substr(0, 9), "no graph ");
}

}  // namespace

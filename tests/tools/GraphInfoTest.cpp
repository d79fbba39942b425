// The graph set report of trovika_graph_info over a written map set.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDeviceRoot.h"
#include "tools/GraphFileWriter.h"
#include "tools/GraphInfo.h"

TEST(GraphInfoTest, ListsEveryFileAndBlockThenTheCacheAfterOneReadOfEach) {
    TempDeviceRoot root;
    root.MakeDir("\\maps\\pol");
    GraphFileOptions graph;
    graph.graphId = 7;
    graph.formatCode = 0x80001;
    graph.bounds = Rect{1, 2, 3, 4};
    graph.method = kGraphMethodZlib;
    const std::vector<uint8_t> block(100, 0);
    ASSERT_TRUE(
        SaveGraphFile("\\maps\\pol\\d7.g", graph, {{0, block, block, {}}, {3, block, {}, {}}}));
    GraphFileOptions flags;
    flags.kind = GraphFileKind::kFlags;
    flags.graphId = 7;
    ASSERT_TRUE(SaveGraphFile("\\maps\\pol\\d7.gf0", flags, {{3, block, {}, {}}}));
    root.WriteFile("\\maps\\pol\\d8.g", "damaged");

    const std::string report = DescribeGraphSet("\\maps", 0);
    const char* expected[] = {
        "graph \\maps\\pol\\d7.g: graph 7, 2 blocks, zlib, format 0x80001, bounds 1 2 3 4\n",
        "  block 3 at ",
        ": first part ",
        "-> 100, both parts ",
        "-> 200\n",
        "graph \\maps\\pol\\d8.g: cannot be opened (-104)\n",
        "flags \\maps\\pol\\d7.gf0: graph 7, 1 blocks, stored\n",
        ("cache: 2 blocks cached, 1 flag blocks cached, 400 bytes used, 2 block loads, 0 block "
         "evictions, 1 flag loads, 0 flag evictions, 0 blocks unreadable\n"),
    };
    for (const char* text : expected) {
        EXPECT_NE(report.find(text), std::string::npos) << text << "\nin:\n" << report;
    }
}

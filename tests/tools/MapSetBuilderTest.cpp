/*
 * Writes small map sets under a temporary device root and checks the layer list, the object ids,
 * the division into blocks and the files. Layers are added first, and the index AddLayer returns
 * is what WriteArea takes; the layer's id is a separate number that goes into the object ids.
 * Limits on a block are set before the area is written. The last test feeds the same objects whole
 * and one at a time and expects equal results from both ways.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TempDeviceRoot.h"
#include "tools/MapSetBuilder.h"

namespace {

TEST(MapSetBuilderTest, WritesTheLayerListAndRefusesWhatNoBlockHolds) {
    TempDeviceRoot root;
    MapSetBuilder builder("\\Trovika\\set");
    EXPECT_EQ(builder.AddLayer("b1", 0), 0);
    EXPECT_EQ(builder.AddLayer("b2", 5), 1);
    ASSERT_TRUE(builder.WriteLayerConfig());
    EXPECT_EQ(root.ReadFile("\\Trovika\\set\\layer_config.ini"),
              "[Layers]\r\n0.LayerId=0\r\n0.LayerFileName=b1\r\n"
              "1.LayerId=5\r\n1.LayerFileName=b2\r\n");

    // Ids: layer id from bit 38, container from bit 32, block from bit 8.
    ASSERT_TRUE(builder.WriteArea("pol", 1, 2, GridObjects(3, 0, 0, 100)));
    ASSERT_EQ(builder.Objects().size(), 3u);
    // Layer index 1 stands for layer id 5, the container is 2, blocks count from 1 and objects
    // within a block from 0, so the third object ends in 2.
    EXPECT_EQ(builder.Objects()[2].id, (int64_t{5} << 38) | (int64_t{2} << 32) | (1 << 8) | 2);
    EXPECT_TRUE(root.Exists("\\Trovika\\set\\pol\\b2.ldf"));
    EXPECT_TRUE(root.Exists("\\Trovika\\set\\pol\\b2.ldf1"));

    EXPECT_FALSE(builder.WriteArea("pol", 2, 1, GridObjects(3, 0, 0, 100)));  // no layer 2
    // Ids leave eight bits below the block number, room for objects 0 to 255. A limit of 257 could
    // run into the block's bits, so the write is refused even though three objects would fit.
    builder.SetObjectsPerBlock(257);
    EXPECT_FALSE(builder.WriteArea("pol", 0, 1, GridObjects(3, 0, 0, 100)));
}

// Blocks close before the object that would take them over the point
// budget; an object above the budget fills a block alone.
TEST(MapSetBuilderTest, BlocksKeepToThePointBudget) {
    const auto line = [](size_t points) {
        WrittenObject o;
        o.values = {1, 0};
        o.geometry.type = 2;
        for (size_t i = 0; i < points; ++i) o.geometry.points.push_back({int32_t(i), 0});
        return o;
    };
    struct Case {
        const char* name;
        size_t budget;
        std::vector<size_t> points;   // per object
        std::vector<int64_t> blocks;  // of each object
    };
    // With budget 6, 3 + 3 just fits and the third object opens block 2. With budget 5, the
    // 9-point object cannot join the 2 before it, and the last 2 cannot join the 9, which gives
    // three blocks.
    const Case cases[] = {
        {"no budget", 0, {3, 3, 3}, {1, 1, 1}},
        {"two fit", 6, {3, 3, 3}, {1, 1, 2}},
        {"one fits", 5, {3, 3, 3}, {1, 2, 3}},
        {"an object above it alone", 5, {2, 9, 2}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        MapSetBuilder builder("\\Trovika\\set");
        builder.AddLayer("b1", 0);
        builder.SetPointsPerBlock(c.budget);
        std::vector<WrittenObject> objects;
        for (size_t n : c.points) objects.push_back(line(n));
        ASSERT_TRUE(builder.WriteArea("pol", 0, 1, objects));
        std::vector<int64_t> blocks;
        // The block number is the 24 bits from bit 8 up to the container at bit 32.
        for (const BuiltObject& o : builder.Objects()) blocks.push_back(o.id >> 8 & 0xFFFFFF);
        EXPECT_EQ(blocks, c.blocks);
    }
}

// A layer given an object at a time is written as the same layer given
// whole, and the builder never holds more than a block's worth of objects
// it has not reported built.
TEST(MapSetBuilderTest, WritesALayerGivenAnObjectAtATime) {
    std::vector<WrittenObject> objects;
    // Objects have 1 to 9 points in turn, so nine in a row hold 45, more than the budget of 40. It
    // is therefore the point budget that closes the blocks here, before 16 objects are reached.
    for (int32_t i = 0; i < 700; ++i) {
        WrittenObject o;
        o.values = {uint32_t(1 + i % 5), uint32_t(i)};
        o.geometry.type = 2;
        for (int32_t p = 0; p < 1 + i % 9; ++p) o.geometry.points.push_back({i * 10 + p, i % 37});
        objects.push_back(std::move(o));
    }
    TempDeviceRoot root;
    MapSetBuilder whole("\\Trovika\\whole");
    MapSetBuilder streamed("\\Trovika\\streamed");
    for (MapSetBuilder* b : {&whole, &streamed}) {
        b->AddLayer("b1", 0);
        b->SetObjectsPerBlock(16);
        b->SetPointsPerBlock(40);
    }
    ASSERT_TRUE(whole.WriteArea("pol", 0, 1, objects));
    size_t given = 0;
    size_t mostAhead = 0;
    std::vector<BuiltObject> built;
    // The source fills one object per call and returns false at the end; the sink receives each
    // object once it is built. The difference between the two counts, taken just after an object
    // is handed over, is how many the builder holds.
    ASSERT_TRUE(streamed.WriteArea(
        "pol", 0, 1,
        [&](WrittenObject& o) {
            if (given == objects.size()) return false;
            o = objects[given++];
            mostAhead = std::max(mostAhead, given - built.size());
            return true;
        },
        [&built](const BuiltObject& o) { built.push_back(o); }));
    // The streamed form reports through the sink alone and leaves Objects() empty, so its memory
    // does not grow with the layer.
    EXPECT_TRUE(streamed.Objects().empty());
    EXPECT_LE(mostAhead, 16u);
    ASSERT_EQ(built.size(), whole.Objects().size());
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i].id, whole.Objects()[i].id);
        EXPECT_EQ(built[i].bounds, whole.Objects()[i].bounds);
    }
    // Equal ids and bounds do not prove equal files, so both files of the layer are compared byte
    // for byte.
    for (const char* file : {"\\pol\\b1.ldf", "\\pol\\b1.ldf1"}) {
        EXPECT_EQ(root.ReadFile(std::string("\\Trovika\\streamed") + file),
                  root.ReadFile(std::string("\\Trovika\\whole") + file))
            << file;
    }
}

}  // namespace

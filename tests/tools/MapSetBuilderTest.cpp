#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(builder.Objects()[2].id, (int64_t{5} << 38) | (int64_t{2} << 32) | (1 << 8) | 2);
    EXPECT_TRUE(root.Exists("\\Trovika\\set\\pol\\b2.ldf"));
    EXPECT_TRUE(root.Exists("\\Trovika\\set\\pol\\b2.ldf1"));

    EXPECT_FALSE(builder.WriteArea("pol", 2, 1, GridObjects(3, 0, 0, 100)));  // no layer 2
    builder.SetObjectsPerBlock(257);
    EXPECT_FALSE(builder.WriteArea("pol", 0, 1, GridObjects(3, 0, 0, 100)));
}

}  // namespace

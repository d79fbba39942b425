/*
 * Checks the table of map scales that ZoomScaleTable builds from a few coarse levels. Levels go in
 * with AddLevel, largest first, and Build fills in the entries between them. SetScale and SetIndex
 * then move one current position, which Value, FineIndex, LevelIndex and FindLevel read back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mapdata/ScaleSteps.h"
#include "mapscreen/ZoomScaleTable.h"

namespace {

// The table over the map's standard 18 steps, largest first.
ZoomScaleTable StandardTable() {
    ZoomScaleTable table;
    ScaleSteps steps;
    for (int32_t i = steps.Count() - 1; i >= 0; --i) table.AddLevel(steps.At(i)->metres);
    table.Build();
    return table;
}

TEST(ZoomScaleTableTest, StandardStepsGiveEightySixEntriesFromTheLargestDownTo40) {
    const ZoomScaleTable table = StandardTable();
    // Each of the 17 gaps between the 18 levels is cut into five steps, and the last level closes
    // the table: 17 * 5 + 1 = 86.
    ASSERT_EQ(table.Count(), 86);
    const std::vector<int32_t> head = {1000000, 900000, 800000, 700000, 600000};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(table.At(i), head[size_t(i)]) << i;
    const std::vector<int32_t> tail = {60, 56, 52, 48, 44, 40};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(table.At(80 + i), tail[size_t(i)]) << i;
    for (int32_t i = 1; i < table.Count(); ++i) EXPECT_LT(table.At(i), table.At(i - 1)) << i;
}

TEST(ZoomScaleTableTest, SetScaleSnapsToTheSmallestEntryNotBelow) {
    struct Case {
        const char* name;
        // The level is the fine index divided by five, rounded down: scale 45 lies between 48 and
        // 44, takes 48 at index 83, and 83 / 5 gives level 16.
        int32_t scale, value, fine, level;
    } cases[] = {
        {"between 48 and 44", 45, 48, 83, 16},         {"below every entry", 30, 40, 85, 17},
        {"exactly the last", 40, 40, 85, 17},          {"exactly a level", 100, 100, 75, 15},
        {"just above a level", 101, 112, 74, 14},      {"the largest", 1000000, 1000000, 0, 0},
        {"above the largest", 5000000, 1000000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoomScaleTable table = StandardTable();
        table.SetScale(c.scale);
        EXPECT_EQ(table.Value(), c.value);
        EXPECT_EQ(table.FineIndex(), c.fine);
        EXPECT_EQ(table.LevelIndex(), c.level);
        EXPECT_EQ(table.FindLevel(), c.level);
    }
}

TEST(ZoomScaleTableTest, SetIndexIsClampedIntoTheTable) {
    ZoomScaleTable table = StandardTable();
    table.SetIndex(-3);
    EXPECT_EQ(table.Value(), 1000000);
    table.SetIndex(200);
    EXPECT_EQ(table.FineIndex(), 85);
    EXPECT_EQ(table.Value(), 40);
}

TEST(ZoomScaleTableTest, FewerThanTwoLevelsBuildWithoutDividing) {
    ZoomScaleTable one;
    one.AddLevel(500);
    one.Build();
    EXPECT_EQ(one.Count(), 1);
    EXPECT_EQ(one.At(0), 500);
    one.SetScale(100);
    // A scale below the only entry answers 40, not 500; one above it answers 500.
    EXPECT_EQ(one.Value(), 40);
    one.SetScale(9000);
    EXPECT_EQ(one.Value(), 500);
    EXPECT_EQ(one.FindLevel(), 0);

    ZoomScaleTable none;
    none.Build();
    none.SetScale(100);
    none.SetIndex(3);
    EXPECT_EQ(none.Value(), 0);
    EXPECT_EQ(none.FindLevel(), -1);
}

}  // namespace

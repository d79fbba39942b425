/*
 * Checks that BuildRowPointers replaces old entries with one pointer per row, a stride of bytes
 * apart, and leaves none for height 0, and that ReleaseRowPointers gives up the vector's memory as
 * well as its entries.
 */
#include <gtest/gtest.h>

#include "graphics/RowPointers.h"

TEST(RowPointersTest, BuildAndRelease) {
    uint32_t pixels[12] = {};
    RasterTarget target;
    target.width = 3;
    target.height = 2;
    target.stride = 24;  // a padded row: the stride, not the width, spaces the rows
    target.pixels = pixels;
    target.rows.assign(9, nullptr);
    BuildRowPointers(target);
    ASSERT_EQ(target.rows.size(), 2u);
    EXPECT_EQ(target.rows[0], pixels);
    EXPECT_EQ(target.rows[1], pixels + 6);

    target.height = 0;
    BuildRowPointers(target);
    EXPECT_TRUE(target.rows.empty());

    target.height = 2;
    BuildRowPointers(target);
    ReleaseRowPointers(target);
    EXPECT_TRUE(target.rows.empty());
    EXPECT_EQ(target.rows.capacity(), 0u);
}

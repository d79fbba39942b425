/*
 * Checks that a raster target built over a surface points into that surface's own pixels.
 */
#include <gtest/gtest.h>

#include "graphics/RasterTarget.h"
#include "graphics/Surface.h"

TEST(RasterTargetTest, TargetOverASurface) {
    Surface surface(7, 5);
    ASSERT_NE(surface.Pixels(), nullptr);
    auto target = MakeRasterTarget(surface);
    EXPECT_EQ(target->width, 7);
    EXPECT_EQ(target->height, 5);
    // In bytes: 7 pixels of 4 each, whereas the row pointers below step by 7 pixels.
    EXPECT_EQ(target->stride, 28);
    EXPECT_EQ(target->bitsPerPixel, 32);
    EXPECT_EQ(target->pixels, surface.Pixels());
    ASSERT_EQ(target->rows.size(), 5u);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(target->rows[y], surface.Pixels() + y * 7);
}

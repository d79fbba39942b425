/*
 * Checks who owns a surface's pixel block and when it is replaced: an unchanged size keeps it, an
 * oversized request leaves none, and an adopted block is freed with the surface while a borrowed
 * one is not.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/Surface.h"
#include "support/CountingAllocator.h"

TEST(SurfaceTest, ResizeKeepsTheBlockOnlyForTheSameSize) {
    Surface s(64, 48);
    ASSERT_NE(s.Pixels(), nullptr);
    EXPECT_EQ(s.pixels.size, 64 * 48 * 4);
    s.Pixels()[100] = 0xCAFEF00D;
    uint32_t* before = s.Pixels();
    s.Resize(64, 48);
    EXPECT_EQ(s.Pixels(), before);
    EXPECT_EQ(s.Pixels()[100], 0xCAFEF00Du);

    s.Resize(3000, 2000);  // large enough to leave the heap
    EXPECT_EQ(s.width, 3000);
    EXPECT_EQ(s.height, 2000);
    ASSERT_NE(s.Pixels(), nullptr);
    EXPECT_EQ(s.pixels.size, 3000 * 2000 * 4);
    s.Pixels()[3000 * 2000 - 1] = 1;  // the whole block is there
}

TEST(SurfaceTest, OversizedRequestKeepsTheSizeWithoutPixels) {
    Surface s(65536, 16384);  // 2^32 bytes
    EXPECT_EQ(s.Pixels(), nullptr);
    EXPECT_EQ(s.width, 65536);
    EXPECT_EQ(s.height, 16384);
    // A surface left without pixels can still be used: a later resize to a size that fits
    // allocates them.
    s.Resize(8, 8);
    EXPECT_NE(s.Pixels(), nullptr);
}

TEST(SurfaceTest, BorrowedBlockIsNotFreedAndAdoptedOneIs) {
    CountingAllocator counting;
    MemBlock block;
    ASSERT_TRUE(block.Allocate(&counting, 16 * 4));
    { Surface borrowed(4, 4, block, false); }
    EXPECT_EQ(counting.frees, 0);
    {
        Surface adopted(4, 4, block, true, 2);
        // Adopting empties the caller's block, so the memory has one owner and is freed once.
        EXPECT_EQ(block.data, nullptr);
        EXPECT_EQ(adopted.frameCount, 2);
    }
    EXPECT_EQ(counting.frees, 1);
}

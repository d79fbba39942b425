/*
 * Checks how pixel memory behaves as picture buffers come and go. Surfaces of several sizes show
 * which allocator serves them and how their pixels are aligned, a forced commit failure shows what
 * a surface is left with, and four threads create and destroy bitmaps at the same time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "base/AllocatorForSize.h"
#include "graphics/Bitmap.h"
#include "graphics/PixelMemory.h"
#include "graphics/Surface.h"
#include "platform/memory.h"

namespace {

TEST(PixelMemoryTest, PictureSizedBuffersHaveTheirOwnBlockAndWholeLargePagesStartOnOne) {
    // A buffer below one large page (a 640 x 480 picture is 1.2 MB) is not
    // rounded up to one.
    struct Case {
        // The own-block cases turn between 255 x 512 (522,240 bytes) and 256 x 512 (524,288
        // bytes); 1024 x 512 (2,097,152 bytes) is the smallest that must start on a large page.
        int32_t width, height;
        bool own, largeStart;
    } cases[] = {{640, 480, true, false},    {800, 480, true, false},
                 {1024, 512, true, true},    {2000, 2000, true, true},
                 {256, 512, true, false},    {255, 512, false, false},
                 {16, 16, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Surface surface(c.width, c.height);
        ASSERT_NE(surface.Pixels(), nullptr);
        const size_t bytes = size_t(c.width) * size_t(c.height) * 4;
        // A buffer with its own block must not carry the allocator that its byte count would
        // select; the smaller ones must.
        EXPECT_EQ(surface.pixels.allocator == AllocatorForSize(bytes), !c.own);
        if (c.largeStart) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(surface.Pixels()) % kVmHugePageBytes, 0u);
        }
        // Every pixel can be written and read back.
        for (int32_t i = 0; i < c.width * c.height; ++i) surface.Pixels()[i] = uint32_t(i);
        EXPECT_EQ(surface.Pixels()[c.width * c.height - 1], uint32_t(c.width * c.height - 1));
    }
}

TEST(PixelMemoryTest, AFailedCommitLeavesNoPixels) {
    VmFailNextCommits(2);  // the commit and its retry after the reclaim
    Surface surface(640, 480);
    // Cleared before the next surface, so no forced failure left over can reach it.
    VmFailNextCommits(0);
    EXPECT_EQ(surface.Pixels(), nullptr);
    Surface next(640, 480);
    EXPECT_NE(next.Pixels(), nullptr);
}

TEST(PixelMemoryTest, BuffersComeAndGoOnSeveralThreads) {
    std::vector<std::thread> threads;
    // One slot per thread, so the counts need no lock; they are read only after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                Bitmap bitmap(640 + t, 480);
                if (bitmap.Pixels() == nullptr) {
                    ++wrong[t];
                    continue;
                }
                bitmap.Pixels()[0] = uint32_t(t);
                bitmap.Pixels()[(640 + t) * 480 - 1] = uint32_t(round);
                // Thread numbers differ, so a block shared with another thread could show up as a
                // foreign value here.
                if (bitmap.Pixels()[0] != uint32_t(t)) ++wrong[t];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace

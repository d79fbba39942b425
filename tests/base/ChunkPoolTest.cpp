/*
 * Exercises the fixed pool and the pool of pools built from it, with real memory. Block size and
 * pool size in MiB decide how many blocks a pool has; the tests fill pools, free in chosen orders
 * and watch the counts and addresses. Page-dependent sizes are computed from the host's page size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/ChunkPool.h"
#include "base/MultiChunkPool.h"
#include "base/VmRegion.h"

namespace {

constexpr std::size_t kPoolMiB = 1024 * 1024;

TEST(ChunkPoolTest, BlocksAreRoundedToPagesAndHandedOutLowestFirst) {
    const std::size_t page = VmRegion::PageSize();
    ChunkPool pool(page + 904, 2);  // 5000 bytes on 4096-byte pages
    ASSERT_EQ(pool.BlockSize(), 2 * page);
    // One byte over the block size is refused; a request is not spread over two blocks.
    EXPECT_EQ(pool.Allocate(2 * page + 1), nullptr);
    char* a = static_cast<char*>(pool.Allocate(2 * page));
    char* b = static_cast<char*>(pool.Allocate(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b, a + 2 * page);
    std::memset(a, 1, 2 * page);
    EXPECT_TRUE(pool.Contains(a));
    // The first block starts the pool, so the range runs the full 2 MiB from a, free blocks
    // included.
    EXPECT_TRUE(pool.Contains(a + 2 * kPoolMiB - 1));
    EXPECT_FALSE(pool.Contains(a + 2 * kPoolMiB));

    pool.Free(a);
    pool.Free(a);      // already free
    pool.Free(b + 1);  // inside b: the same block, freed
    EXPECT_EQ(pool.UsedCount(), 0u);
    EXPECT_EQ(pool.Allocate(5), a);
}

TEST(ChunkPoolTest, AFullPoolRefuses) {
    const std::size_t page = VmRegion::PageSize();
    ChunkPool pool(kPoolMiB, 2);
    ASSERT_EQ(pool.BlockCount(), 2u);
    // A single page still uses up a whole 1 MiB block, so two requests fill the pool.
    EXPECT_NE(pool.Allocate(page), nullptr);
    EXPECT_NE(pool.Allocate(page), nullptr);
    EXPECT_EQ(pool.Allocate(1), nullptr);
}

TEST(MultiChunkPoolTest, GrowsWhenFullAndDropsEmptyPoolsWhileOneRemains) {
    MultiChunkPool pool(kPoolMiB, 2);  // two blocks per pool
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) {
        void* p = pool.Allocate(kPoolMiB);
        ASSERT_NE(p, nullptr);
        blocks.push_back(p);
    }
    // Five blocks at two per pool: 2 + 2 + 1.
    EXPECT_EQ(pool.PoolCount(), 3u);
    EXPECT_EQ(pool.Allocate(kPoolMiB + 1), nullptr);
    EXPECT_EQ(pool.PoolCount(), 3u);

    pool.Free(blocks[4]);  // the newest pool becomes empty and goes
    EXPECT_EQ(pool.PoolCount(), 2u);
    pool.Free(blocks[0]);
    // Empties the first pool, which goes and leaves one; freeing blocks 2 and 3 then empties that
    // last one.
    pool.Free(blocks[1]);
    pool.Free(blocks[2]);
    pool.Free(blocks[3]);
    EXPECT_EQ(pool.PoolCount(), 1u);  // the last pool stays
    // An address from outside the pools must leave them able to serve the next request.
    int local;
    pool.Free(&local);
    EXPECT_NE(pool.Allocate(1), nullptr);
}

TEST(MultiChunkPoolTest, AShapeWithoutBlocksDoesNotGrow) {
    MultiChunkPool pool(4 * kPoolMiB, 2);  // no 4 MiB block fits in 2 MiB
    EXPECT_EQ(pool.Allocate(1), nullptr);
    EXPECT_EQ(pool.Allocate(1), nullptr);
    EXPECT_EQ(pool.PoolCount(), 1u);
}

}  // namespace

/*
 * Checks the memory helpers behind the rasterizer: an arena that hands out words from equal
 * blocks, and point lists and sets that draw on shared scratch pools. The arena tests pass in a
 * counting allocator, which records requests and frees and can be told to refuse, so growth, reuse
 * and failure show up as numbers. The pools outlive a single test, so the point list tests reset
 * them before their first list or set and again at the end. A reset makes earlier arrays available
 * for reuse, so pointers taken before it must not be relied on afterwards.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "graphics/PointList.h"
#include "graphics/ScratchArena.h"
#include "support/CountingAllocator.h"

TEST(ScratchArenaTest, BumpsThroughBlocksAndReusesThemAfterRewind) {
    CountingAllocator counting;
    {
        ScratchArena arena(4, &counting);  // 16 words per block
        EXPECT_EQ(arena.BlockWords(), 16u);
        EXPECT_EQ(counting.allocations, 1);
        auto* first = static_cast<uint32_t*>(arena.Allocate(5, 4));  // rounded to 8
        // 8 + 8 words fill the 16-word block exactly, so even a one-word request has to move on.
        auto* second = static_cast<uint32_t*>(arena.Allocate(8, 1));
        EXPECT_EQ(second, first + 8);
        auto* third = static_cast<uint32_t*>(arena.Allocate(1, 0));  // block full: next one
        EXPECT_EQ(counting.allocations, 2);
        EXPECT_EQ(static_cast<void*>(third), arena.Blocks()[1]);
        EXPECT_EQ(arena.Allocate(17, 0), nullptr);  // no block holds it
        // Block 1 has only 15 words left after the single word above, so a full block's worth
        // opens block 2.
        void* fourth = arena.Allocate(16, 0);
        EXPECT_EQ(fourth, arena.Blocks()[2]);

        arena.Rewind();
        EXPECT_EQ(arena.Allocate(16, 0), first);
        void* again = arena.Allocate(16, 0);
        EXPECT_EQ(again, arena.Blocks()[1]);  // reused, not allocated again
        EXPECT_EQ(counting.allocations, 3);
    }
    // The inner scope has destroyed the arena by now, and its three blocks went back through the
    // same allocator.
    EXPECT_EQ(counting.frees, 3);
}

TEST(ScratchArenaTest, FailedBlocksAnswerNull) {
    CountingAllocator counting;
    counting.failing = true;
    ScratchArena arena(4, &counting);
    EXPECT_EQ(arena.Allocate(1, 0), nullptr);

    CountingAllocator later;
    ScratchArena grows(4, &later);
    ASSERT_NE(grows.Allocate(16, 0), nullptr);
    later.failing = true;
    EXPECT_EQ(grows.Allocate(1, 0), nullptr);
}

// The byte count is 4 << n: n = 30 gives 2^32, which no longer fits 32 bits. Refusing the request
// lets the size be checked without reserving gigabytes.
TEST(ScratchArenaTest, BlocksBeyond4GiBKeepTheirSize) {
    for (int n : {29, 30, 31}) {
        CountingAllocator refusing;
        refusing.failing = true;
        ScratchArena arena(n, &refusing);
        EXPECT_EQ(arena.BlockWords(), uint32_t{1} << n) << n;
        ASSERT_EQ(refusing.sizes.size(), 1u) << n;
        EXPECT_EQ(refusing.sizes[0], std::size_t{4} << n) << n;
        EXPECT_EQ(arena.Allocate(1, 0), nullptr) << n;
        // The refused request counts too, and Allocate did not ask again after the constructor
        // failed.
        EXPECT_EQ(refusing.allocations, 1) << n;
    }
}

TEST(PointListTest, PoolHoldsExactly8192Points) {
    EXPECT_TRUE(PointPoolFits(8192));
    EXPECT_FALSE(PointPoolFits(8193));

    ResetScratchPools();
    PointList full;
    EXPECT_TRUE(full.Resize(8192));
    PointList tooLong;
    EXPECT_FALSE(tooLong.Resize(8193));
    EXPECT_EQ(tooLong.count, 0);
    EXPECT_EQ(tooLong.points, nullptr);
    ResetScratchPools();
}

TEST(PointListTest, ArraysAreDisjointWithinACallAndReusedAfterReset) {
    ResetScratchPools();
    PointList a, b;
    ASSERT_TRUE(a.Resize(100));
    ASSERT_TRUE(b.Resize(100));
    // A point takes two int32_t, so 100 points span 200 elements; either array may come first.
    EXPECT_TRUE(b.points >= a.points + 200 || a.points >= b.points + 200);
    int32_t* start = a.points;

    ResetScratchPools();
    PointList c;
    ASSERT_TRUE(c.Resize(10));
    EXPECT_EQ(c.points, start);
    ResetScratchPools();
}

TEST(PointListTest, ResizeKeepsTheLeadingPoints) {
    ResetScratchPools();
    struct Case {
        int32_t from, to;
    };
    for (const Case c : {Case{5, 3}, Case{3, 5}}) {
        PointList list;
        ASSERT_TRUE(list.Resize(c.from));
        for (int i = 0; i < 2 * c.from; ++i) list.points[i] = 100 + i;
        int32_t* old = list.points;
        ASSERT_TRUE(list.Resize(c.to));
        EXPECT_NE(list.points, old);
        EXPECT_EQ(list.count, c.to);
        // Both cases keep three points, that is six values, 100 to 105.
        for (int i = 0; i < 2 * std::min(c.from, c.to); ++i) EXPECT_EQ(list.points[i], 100 + i);
    }
    ResetScratchPools();
}

TEST(PointListTest, SetInitOnceZeroedAndFreesItsHeapLists) {
    ResetScratchPools();
    PointListSet set;
    ASSERT_TRUE(set.Init(3));
    EXPECT_EQ(set.count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set.lists[i], nullptr);
    PointList** lists = set.lists;
    // A second Init is refused and leaves the existing array and count alone.
    EXPECT_FALSE(set.Init(5));
    EXPECT_EQ(set.lists, lists);
    EXPECT_EQ(set.count, 3);

    PointList onStack;
    set.lists[0] = new PointList;
    set.lists[1] = &onStack;
    set.lists[2] = new PointList;
    set.lists[1] = nullptr;  // the owner clears stack entries first
    set.FreeLists();         // leak-free under the address sanitizer
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set.lists[i], nullptr);

    PointListSet second;
    ASSERT_TRUE(second.Init(2));
    // The second array must start past the first set's three pointers.
    EXPECT_GE(reinterpret_cast<char*>(second.lists), reinterpret_cast<char*>(lists + 3));
    ResetScratchPools();
}

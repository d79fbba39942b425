#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Allocator.h"
#include "maprender/BlockArena.h"
#include "support/CountingAllocator.h"

namespace {

auto Offset(const void* a, const void* b) {
    return static_cast<const unsigned char*>(a) - static_cast<const unsigned char*>(b);
}

TEST(BlockArenaTest, RunsOf32ByteElementsFromBlocksOf2PowNElements) {
    CountingAllocator allocator(10);
    {
        BlockArena arena(5, &allocator);
        ASSERT_EQ(allocator.sizes, (std::vector<std::size_t>{1024}));
        EXPECT_EQ(arena.ElementsPerBlock(), 32u);

        void* first = arena.Allocate(3, 0);
        // Rounded up to 4 elements: the next run starts 128 bytes further.
        void* second = arena.Allocate(3, 4);
        void* third = arena.Allocate(1, 1);
        EXPECT_EQ(Offset(second, first), 3 * 32);
        EXPECT_EQ(Offset(third, second), 4 * 32);
        EXPECT_EQ(arena.Used(), 8u);

        // 25 more do not fit: a second block, the run at its start.
        void* next = arena.Allocate(25, 0);
        EXPECT_EQ(arena.CurrentBlock(), 1);
        EXPECT_EQ(next, arena.Blocks()[1]);
        EXPECT_EQ(arena.Allocate(33, 0), nullptr);  // more than a block
        // A whole block: a third one.
        void* whole = arena.Allocate(32, 8);
        ASSERT_EQ(arena.Blocks().size(), 3u);
        EXPECT_EQ(whole, arena.Blocks()[2]);

        // After a reset the blocks serve again; none is taken anew.
        arena.Reset();
        EXPECT_EQ(arena.Allocate(2, 0), first);
        EXPECT_EQ(allocator.sizes.size(), 3u);
    }
    EXPECT_EQ(allocator.frees, 3);
}

TEST(BlockArenaTest, AFailedBlockRefusesRequestsUntilTheNextReset) {
    CountingAllocator allocator(1);
    BlockArena arena(1, &allocator);
    EXPECT_NE(arena.Allocate(2, 0), nullptr);
    EXPECT_EQ(arena.Allocate(1, 0), nullptr);  // the second block could not be had
    EXPECT_EQ(arena.Allocate(1, 0), nullptr);
    EXPECT_EQ(arena.Blocks().size(), 2u);
    arena.Reset();
    EXPECT_NE(arena.Allocate(1, 0), nullptr);
}

TEST(BlockArenaTest, HeapBlocksWithoutAnAllocator) {
    BlockArena arena(14);
    EXPECT_EQ(arena.ElementsPerBlock(), 16384u);
    ASSERT_EQ(arena.Blocks().size(), 1u);
    EXPECT_NE(arena.Blocks()[0], nullptr);
    EXPECT_NE(arena.Allocate(16384, 0), nullptr);
}

}  // namespace

/*
 * Checks who frees a block's bytes: a MemBlock pairs its data with the allocator that has to take
 * it back, and the shared null allocator stands in when there is nothing to free. Moving a block
 * hands over data, size and allocator together and empties the source, so the live set of the
 * counting allocator shows each allocation freed once.
 */
#include <gtest/gtest.h>

#include "base/MemBlock.h"
#include "base/NullAllocator.h"
#include "support/CountingAllocator.h"

namespace {

TEST(MemBlockTest, EmptyBlocksHoldTheNullAllocator) {
    MemBlock block;
    EXPECT_EQ(block.allocator, NullAllocator::Instance());
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.size, 0);
    EXPECT_EQ(NullAllocator::Instance()->Allocate(16), nullptr);
    block.Release();
    EXPECT_EQ(block.allocator, NullAllocator::Instance());
}

TEST(MemBlockTest, FreesItsDataOnceThroughItsAllocator) {
    CountingAllocator alloc;
    {
        MemBlock a;
        ASSERT_TRUE(a.Allocate(&alloc, 100));
        EXPECT_EQ(a.size, 100);
        EXPECT_EQ(alloc.live.size(), 1u);

        MemBlock b;
        ASSERT_TRUE(b.Allocate(&alloc, 50));
        b.TakeFrom(a);  // b's own data is freed, a's moves over
        EXPECT_EQ(alloc.live.size(), 1u);
        EXPECT_EQ(b.size, 100);
        EXPECT_EQ(b.allocator, &alloc);
        EXPECT_EQ(a.data, nullptr);
        EXPECT_EQ(a.size, 0);
        EXPECT_EQ(a.allocator, NullAllocator::Instance());

        // A take that released its own data first would lose the bytes it is about to keep.
        b.TakeFrom(b);  // keeps its data
        EXPECT_EQ(b.size, 100);
        EXPECT_EQ(alloc.live.count(b.data), 1u);

        MemBlock c(std::move(b));
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(c.size, 100);
    }
    EXPECT_TRUE(alloc.live.empty());
}

TEST(MemBlockTest, BorrowedMemoryIsNeverFreed) {
    char buffer[32];
    CountingAllocator alloc;
    MemBlock block;
    ASSERT_TRUE(block.Allocate(&alloc, 8));
    // Borrowing first frees the 8 owned bytes; the later Release must leave the stack buffer
    // alone.
    block.Borrow(buffer, 32);
    EXPECT_TRUE(alloc.live.empty());
    EXPECT_EQ(block.data, buffer);
    EXPECT_EQ(block.allocator, NullAllocator::Instance());
    block.Release();
    EXPECT_EQ(block.data, nullptr);
}

}  // namespace

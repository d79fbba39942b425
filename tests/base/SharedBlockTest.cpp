// Shares of one block: the memory stays until the owner and every share
// let go, in any order, and is freed exactly once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "base/MemBlock.h"
#include "base/SharedBlock.h"
#include "support/CountingAllocator.h"

namespace {

TEST(SharedBlockTest, TheMemoryIsFreedOnceWhenTheLastHolderLetsGo) {
    const struct {
        const char* name;
        bool ownerFirst;
    } cases[] = {{"owner gone before the shares", true}, {"shares gone before the owner", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingAllocator heap;
        auto owner = std::make_shared<MemBlock>();
        ASSERT_TRUE(owner->Allocate(&heap, 16));
        std::memset(owner->data, 0x5A, 16);
        MemBlock first;
        MemBlock second;
        ShareBlock(first, owner->data, owner->size, owner);
        ShareBlock(second, owner->data, owner->size, owner);
        EXPECT_EQ(first.data, owner->data);
        EXPECT_EQ(first.size, 16);
        // A share allocates nothing of its own.
        EXPECT_EQ(first.allocator->Allocate(8), nullptr);

        if (c.ownerFirst) owner.reset();
        first.Release();
        EXPECT_EQ(heap.frees, 0);
        EXPECT_EQ(static_cast<unsigned char*>(second.data)[15], 0x5A);
        // Moving a share moves its hold.
        MemBlock moved(std::move(second));
        EXPECT_TRUE(second.IsEmpty());
        EXPECT_EQ(heap.frees, 0);
        moved.Release();
        EXPECT_EQ(heap.frees, c.ownerFirst ? 1 : 0);
        owner.reset();
        EXPECT_EQ(heap.frees, 1);
        EXPECT_TRUE(heap.live.empty());
    }
}

TEST(SharedBlockTest, NothingToShareLeavesTheBlockEmpty) {
    CountingAllocator heap;
    MemBlock share;
    ASSERT_TRUE(share.Allocate(&heap, 8));
    ShareBlock(share, nullptr, 8, std::make_shared<int>(1));
    EXPECT_TRUE(share.IsEmpty());
    EXPECT_EQ(heap.frees, 1);  // what it held before is released
    int value = 3;
    ShareBlock(share, &value, 4, nullptr);
    EXPECT_TRUE(share.IsEmpty());
}

}  // namespace

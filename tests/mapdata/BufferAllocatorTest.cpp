/*
 * Checks how the heap allocator answers word requests and how SelectBufferAllocator moves a slot
 * between an allocator it owns and one lent by the caller. The slot's owned flag decides whether a
 * replaced allocator is deleted, so flag and pointer have to change together.
 */
#include <gtest/gtest.h>

#include "mapdata/BufferAllocator.h"

namespace {

TEST(BufferAllocatorTest, HeapAllocatorRefusesWordCountsThatOverflow) {
    HeapBufferAllocator heap;
    // 2^30 words of four bytes make 2^32 bytes, one more than a 32-bit byte count can express.
    EXPECT_EQ(heap.AllocateWords(size_t{1} << 30), nullptr);
    int32_t* words = heap.AllocateWords(4);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(heap.ResizeWords(words, 8), words);
    heap.FreeWords(words);
    void* object = heap.Allocate(24);
    ASSERT_NE(object, nullptr);
    heap.Free(object, 0);
}

TEST(BufferAllocatorTest, SelectKeepsOwnershipStraight) {
    BufferAllocatorSlot slot;
    SelectBufferAllocator(slot, nullptr);
    ASSERT_NE(slot.allocator, nullptr);
    EXPECT_TRUE(slot.owned);
    BufferAllocator* made = slot.allocator;
    SelectBufferAllocator(slot, nullptr);  // already owns one: kept
    EXPECT_EQ(slot.allocator, made);

    HeapBufferAllocator pool;
    SelectBufferAllocator(slot, &pool);  // the owned default is deleted
    EXPECT_EQ(slot.allocator, &pool);
    EXPECT_FALSE(slot.owned);
    SelectBufferAllocator(slot, &pool);
    EXPECT_EQ(slot.allocator, &pool);

    SelectBufferAllocator(slot, nullptr);  // borrowed: a default of its own
    EXPECT_NE(slot.allocator, &pool);
    EXPECT_TRUE(slot.owned);
}

}  // namespace

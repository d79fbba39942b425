/*
 * Checks two arena allocators through the addresses they hand out. Three pools are driven through
 * one front object, and the distance between consecutive results shows the rounding, the in-place
 * resizing and the reset. The word arena is checked for moving on to a next block and for the size
 * it asks of its own allocator.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "maprender/RenderBufferAllocator.h"
#include "maprender/WordArena.h"
#include "support/CountingAllocator.h"

namespace {

auto Offset(const void* a, const void* b) {
    return static_cast<const unsigned char*>(a) - static_cast<const unsigned char*>(b);
}

TEST(RenderBufferAllocatorTest, ThreePoolsOfTheirOwnSizes) {
    // 131072 / 4 gives the first pool's 32768 words, so the later request for 32769 is one word
    // more than a block and returns null.
    RenderBufferAllocator pools(131072, 4, 10240, 1, 16384, 1);
    EXPECT_EQ(pools.PoolA().ChunkSize(), 32768u);
    EXPECT_EQ(pools.PoolA().GetUnit(), FrameChunkPool::kWords);
    EXPECT_EQ(pools.PoolB().ChunkSize(), 10240u);
    EXPECT_EQ(pools.PoolC().ChunkSize(), 16384u);

    int32_t* words = pools.AllocateWords(3);
    int32_t* more = pools.AllocateWords(1);
    EXPECT_EQ(more - words, 3);
    void* bytes = pools.AllocateBytes(3);
    void* after = pools.AllocateBytes(1);
    EXPECT_EQ(Offset(after, bytes), 3);
    // Objects are rounded up to whole words.
    void* object = pools.Allocate(5);
    void* next = pools.Allocate(1);
    // 5 bytes need two 4-byte words, hence 8.
    EXPECT_EQ(Offset(next, object), 8);
    EXPECT_EQ(pools.AllocateWords(32769), nullptr);

    // The last allocation of a pool shrinks or grows in place.
    int32_t* line = pools.AllocateWords(100);
    EXPECT_EQ(pools.ResizeWords(line, 10), line);
    EXPECT_EQ(pools.AllocateWords(1), line + 10);
    void* text = pools.AllocateBytes(50);
    EXPECT_EQ(pools.ResizeBytes(text, 2), text);
    EXPECT_EQ(Offset(pools.AllocateBytes(1), text), 2);

    // Freeing gives nothing back; the frame's end gives everything back.
    pools.FreeWords(words);
    pools.Free(object, 5);
    // The resized line holds 10 words and one more was taken at line + 10, so the next is line +
    // 11 although words was freed.
    EXPECT_EQ(pools.AllocateWords(1), line + 11);
    pools.Reset();
    EXPECT_EQ(pools.AllocateWords(1), words);
    EXPECT_EQ(pools.AllocateBytes(1), bytes);
    EXPECT_EQ(pools.Allocate(1), object);
}

TEST(RenderBufferAllocatorTest, WordArenaBlocksOf2PowNWords) {
    WordArena arena(8);
    EXPECT_EQ(arena.ChunkSize(), 256u);
    int32_t* run = arena.Allocate(250, 0);
    // 250 + 7 = 257 exceeds the block's 256 words.
    int32_t* next = arena.Allocate(7, 0);  // does not fit: the next block
    ASSERT_NE(run, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(arena.CurrentChunk(), 1);
    EXPECT_EQ(arena.Allocate(257, 0), nullptr);
}

TEST(RenderBufferAllocatorTest, WordArenaBlocksBeyond4GiBKeepTheirSize) {
    for (int n : {29, 30, 31}) {
        CountingAllocator refusing;
        refusing.failing = true;
        WordArena arena(n, &refusing);
        EXPECT_EQ(arena.ChunkSize(), uint32_t{1} << n) << n;
        ASSERT_EQ(refusing.sizes.size(), 1u) << n;
        // For n = 30 this is 2^32 bytes, which would become 0 in 32 bits. The allocator is set to
        // refuse, so nothing that large is really taken.
        EXPECT_EQ(refusing.sizes[0], std::size_t{4} << n) << n;
        // With its block refused the arena fails requests without asking again.
        EXPECT_EQ(arena.Allocate(1, 0), nullptr) << n;
        EXPECT_EQ(refusing.sizes.size(), 1u) << n;
    }
}

}  // namespace

/*
 * Checks where VmArena and GrowingVmArena place blocks, by comparing the returned addresses with
 * earlier ones. Blocks start on page boundaries and take whole pages, the first gap that is large
 * enough is used, and freed space can be handed out again. VmArena works in one region of fixed
 * size and returns null when nothing fits, while GrowingVmArena adds regions and drops them once
 * they are empty.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/GrowingVmArena.h"
#include "base/VmArena.h"
#include "base/VmRegion.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

TEST(VmArenaTest, PlacesANewBlockInTheHoleOfAFreedOne) {
    const std::size_t page = VmRegion::PageSize();
    VmArena arena(2);
    // A, B, C fill the region completely.
    const std::size_t regionPages = 2 * kMiB / page;
    char* a = static_cast<char*>(arena.Allocate(page));
    char* b = static_cast<char*>(arena.Allocate(3 * page));
    // With 4 KiB pages the region has 512 of them, so c takes 508, and 1 + 3 + 508 leaves nothing
    // free.
    char* c = static_cast<char*>(arena.Allocate((regionPages - 4) * page));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b, a + page);
    EXPECT_EQ(c, b + 3 * page);
    // Even one byte needs a page of its own.
    EXPECT_EQ(arena.Allocate(1), nullptr);

    arena.Free(b);
    // Larger than B's hole: no room anywhere.
    EXPECT_EQ(arena.Allocate(3 * page + 1), nullptr);
    char* d = static_cast<char*>(arena.Allocate(2 * page));
    EXPECT_EQ(d, b);
    // d took two of the three pages b left, so e must land in the third and fill the hole exactly.
    char* e = static_cast<char*>(arena.Allocate(page));
    EXPECT_EQ(e, b + 2 * page);
    EXPECT_EQ(arena.Allocate(1), nullptr);
    // The write runs from d through e, which are adjacent, and would fault if reusing the hole had
    // not committed its pages again.
    std::memset(d, 1, 3 * page);  // committed and writable

    // A freed first block leaves room at the region's start.
    arena.Free(a);
    EXPECT_EQ(arena.Allocate(page), a);
}

TEST(VmArenaTest, TheSpaceBeforeASingleRemainingBlockIsUsed) {
    const std::size_t page = VmRegion::PageSize();
    VmArena arena(2);
    char* a = static_cast<char*>(arena.Allocate(2 * page));
    // b takes the whole rest of the region, so after a is freed the two pages in front of b are
    // the only free space.
    char* b = static_cast<char*>(arena.Allocate(2 * kMiB - 2 * page));
    ASSERT_TRUE(a && b);
    arena.Free(a);
    EXPECT_EQ(arena.Allocate(3 * page), nullptr);
    EXPECT_EQ(arena.Allocate(2 * page), a);
}

TEST(VmArenaTest, EndMarkFollowsTheLastBlockBack) {
    const std::size_t page = VmRegion::PageSize();
    VmArena arena(2);
    char* a = static_cast<char*>(arena.Allocate(page));
    char* b = static_cast<char*>(arena.Allocate(page));
    ASSERT_TRUE(a && b);
    arena.Free(b);
    EXPECT_EQ(arena.Allocate(10), b);  // the end mark moved back over b
    arena.Free(a);
    // b now names the 10-byte block, which was given the same address as the block freed earlier.
    arena.Free(b);
    EXPECT_EQ(arena.BlockCount(), 0u);
    EXPECT_EQ(arena.Allocate(page), a);  // all free: back to page 0
}

TEST(VmArenaTest, RefusesEmptyAndOversizedRequestsAndIgnoresUnknownPointers) {
    VmArena arena(2);
    EXPECT_EQ(arena.Allocate(0), nullptr);
    EXPECT_EQ(arena.Allocate(2 * kMiB + 1), nullptr);
    char* a = static_cast<char*>(arena.Allocate(100));
    ASSERT_NE(a, nullptr);
    int local = 0;
    arena.Free(&local);
    // A pointer into a live block is not enough; only the address Allocate returned frees it.
    arena.Free(a + 8);
    arena.Free(nullptr);
    EXPECT_EQ(arena.BlockCount(), 1u);
}

TEST(VmArenaTest, FreedPagesComeBackZeroed) {
    VmArena arena(2);
    char* a = static_cast<char*>(arena.Allocate(100));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x5A, 100);
    arena.Free(a);
    char* again = static_cast<char*>(arena.Allocate(100));
    // The address must be the same, or the zeros below could come from a page that was never
    // written.
    ASSERT_EQ(again, a);
    EXPECT_EQ(again[0], 0);
    EXPECT_EQ(again[99], 0);
}

TEST(GrowingVmArenaTest, FirstFitThenNewRegionsAndEmptyRegionsAreReleased) {
    const std::size_t page = VmRegion::PageSize();
    GrowingVmArena arena(2);
    char* a = static_cast<char*>(arena.Allocate(kMiB));
    char* b = static_cast<char*>(arena.Allocate(page));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(arena.RegionCount(), 1u);
    EXPECT_EQ(b, a + kMiB);
    EXPECT_EQ(arena.RegionBytesInUse(0), kMiB + page);

    // 1 MiB more does not fit in what is left of the first region.
    char* c = static_cast<char*>(arena.Allocate(kMiB));
    // a and b use 1 MiB plus one page of the 2 MiB region, so c is one page short of fitting
    // there.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(arena.RegionCount(), 2u);

    // The gap before b is found first.
    arena.Free(a);
    char* d = static_cast<char*>(arena.Allocate(page));
    EXPECT_EQ(d, a);

    // A region whose last block goes is given back at once.
    arena.Free(c);
    EXPECT_EQ(arena.RegionCount(), 1u);
    // b and d share the remaining region, so it goes only when both are freed.
    arena.Free(b);
    arena.Free(d);
    EXPECT_EQ(arena.RegionCount(), 0u);
}

TEST(GrowingVmArenaTest, ALargeRequestGetsARegionOfItsOwnSize) {
    GrowingVmArena arena(2);
    void* p = arena.Allocate(3 * kMiB);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(arena.RegionCount(), 1u);
    EXPECT_EQ(arena.RegionSize(0), 3 * kMiB);
    std::memset(p, 7, 3 * kMiB);
    arena.Free(p);
    EXPECT_EQ(arena.RegionCount(), 0u);
}

TEST(GrowingVmArenaTest, IgnoresPointersItDoesNotHold) {
    GrowingVmArena arena(2);
    char* a = static_cast<char*>(arena.Allocate(10));
    ASSERT_NE(a, nullptr);
    arena.Free(a + 1);
    // a is the first block, so this address lies just past the end of its 2 MiB region.
    arena.Free(a + 2 * kMiB);
    arena.Free(nullptr);
    EXPECT_EQ(arena.RegionCount(), 1u);
    EXPECT_EQ(arena.Allocate(0), nullptr);
    arena.Free(a);
    EXPECT_EQ(arena.RegionCount(), 0u);
}

}  // namespace

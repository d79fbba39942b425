/*
 * Turns allocator specification texts into allocators and checks what comes out. The first two
 * tests call CreateAllocatorFromSpec directly: a good text must give the right class with the
 * right sizes, a bad one null. The registry tests then look at sharing, where one text leads to
 * one instance for as long as the registry lives. AllocatorForSize sits on top of the shared
 * registry, so its results are compared by pointer with what the same texts return there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/AllocatorForSize.h"
#include "base/AllocatorRegistry.h"
#include "base/ChunkPool.h"
#include "base/GrowingVmArena.h"
#include "base/HeapAllocator.h"
#include "base/MultiChunkPool.h"
#include "base/VmArena.h"
#include "base/VmRegion.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// What a specification text must make, checked on the object itself.
struct SpecCase {
    const char* spec;
    // Gets the bare pointer while the loop's unique_ptr keeps ownership; a check may allocate from
    // the object to make its sizes visible.
    std::function<bool(Allocator*)> is;
};

TEST(CreateAllocatorFromSpecTest, MakesTheStrategyAndShapeTheTextNames) {
    const std::size_t page = VmRegion::PageSize();
    const SpecCase cases[] = {
        {"std", [](Allocator* a) { return dynamic_cast<HeapAllocator*>(a) != nullptr; }},
        {"mmap-grow",
         [](Allocator* a) {
             auto g = dynamic_cast<GrowingVmArena*>(a);
             void* p = g ? g->Allocate(1) : nullptr;
             // One byte is enough to make the first region, and its size shows the default of 2
             // MiB. The && keeps RegionSize(0) from being asked when nothing was allocated.
             bool ok = p && g->RegionSize(0) == 2 * kMiB;
             g->Free(p);
             return ok;
         }},
        {"mmap-grow,3",
         [](Allocator* a) {
             auto g = dynamic_cast<GrowingVmArena*>(a);
             void* p = g ? g->Allocate(1) : nullptr;
             bool ok = p && g->RegionSize(0) == 3 * kMiB;
             g->Free(p);
             return ok;
         }},
        {"mmap-lmt",
         [](Allocator* a) {
             auto v = dynamic_cast<VmArena*>(a);
             void* p = v ? v->Allocate(1) : nullptr;
             return p && v->ReservedBytes() == 32 * kMiB;
         }},
        // Blanks and a sign are allowed; the region is never below 2 MiB.
        {"mmap-lmt, +1",
         [](Allocator* a) {
             auto v = dynamic_cast<VmArena*>(a);
             void* p = v ? v->Allocate(1) : nullptr;
             return p && v->ReservedBytes() == 2 * kMiB;
         }},
        {"mmap-chunk,5000,2",
         [page](Allocator* a) {
             auto c = dynamic_cast<ChunkPool*>(a);
             // Rounds up to whole pages: with 4096-byte pages 5000 becomes 8192, and 2 MiB then
             // hold 256 blocks.
             std::size_t block = (5000 + page - 1) / page * page;
             return c && c->BlockSize() == block && c->BlockCount() == 2 * kMiB / block;
         }},
        // The chunk pool's MB is taken modulo 65536.
        {"mmap-chunk,1048576,65538",
         [](Allocator* a) {
             auto c = dynamic_cast<ChunkPool*>(a);
             // 65538 modulo 65536 leaves 2 MiB, which is two blocks of 1 MiB.
             return c && c->BlockCount() == 2;
         }},
        {"mmap-multi-chunk,16384,2",
         [](Allocator* a) {
             auto m = dynamic_cast<MultiChunkPool*>(a);
             return m && m->BlockSize() == 16384 && m->PoolCount() == 1;
         }},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.spec);
        std::unique_ptr<Allocator> a = CreateAllocatorFromSpec(c.spec);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(c.is(a.get()));
    }
}

// Words match exactly, case and trailing blank included, and the chunk kinds need both a block
// size and a size in MB. The "lc:" tag is refused here because only the registry understands it.
TEST(CreateAllocatorFromSpecTest, RefusesUnknownWordsAndMissingArguments) {
    for (const char* spec :
         {"", "heap", "STD", "std ", "mmap", "mmap-chunk", "mmap-chunk,4096",
          "mmap-multi-chunk,131072", "mmap-chunk,0,2", "mmap-chunk,x,2", "lc:mmap-grow,2"}) {
        SCOPED_TRACE(spec);
        EXPECT_EQ(CreateAllocatorFromSpec(spec), nullptr);
    }
}

TEST(AllocatorRegistryTest, KeepsOneAllocatorPerExactText) {
    AllocatorRegistry registry;
    Allocator* grow = registry.GetAllocator("mmap-grow,2");
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(registry.GetAllocator("mmap-grow,2"), grow);
    // A tag makes an instance of its own; different argument text does too.
    Allocator* tagged = registry.GetAllocator("lc:mmap-grow,2");
    ASSERT_NE(tagged, nullptr);
    EXPECT_NE(tagged, grow);
    EXPECT_NE(dynamic_cast<GrowingVmArena*>(tagged), nullptr);
    // This lookup registers the third entry counted below. Without an argument the regions are 2
    // MiB as well, yet the instance differs, since the text is the key and not its meaning.
    EXPECT_NE(registry.GetAllocator("mmap-grow"), grow);
    EXPECT_EQ(registry.Count(), 3u);
    // Failures register nothing.
    EXPECT_EQ(registry.GetAllocator("lc:nonsense"), nullptr);
    EXPECT_EQ(registry.GetAllocator("mmap-chunk"), nullptr);
    EXPECT_EQ(registry.Count(), 3u);
}

TEST(AllocatorForSizeTest, SplitsAt8192Bytes) {
    Allocator* small = AllocatorForSize(8191);
    Allocator* large = AllocatorForSize(8192);
    EXPECT_EQ(small, AllocatorRegistry::Instance().GetAllocator("std"));
    EXPECT_EQ(large, AllocatorRegistry::Instance().GetAllocator("mmap-grow,2"));
    // Also fails if both lookups gave null, which the two equalities above would let pass.
    EXPECT_NE(small, large);
    EXPECT_EQ(AllocatorForSize(0), small);
    EXPECT_EQ(AllocatorForSize(1 << 20), large);
    EXPECT_EQ(AllocatorForSize(8192), large);

    void* p = large->Allocate(8192);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 8192);
    large->Free(p);
}

}  // namespace

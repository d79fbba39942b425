// The graph block cache over written graph files: what loads in full or in
// part, the order of eviction, the budget, low-memory release, failures and
// two threads querying while a third releases memory.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "base/ByteOrder.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "routing/GraphBlockCache.h"
#include "routing/GraphCodes.h"
#include "routing/SlotPool.h"
#include "support/TempDeviceRoot.h"
#include "tests/routing/GraphFixtures.h"

namespace {

// A cache over the graph files written at these paths.
std::unique_ptr<GraphBlockCache> CacheOver(int64_t budget, const std::vector<std::string>& paths) {
    auto cache = std::make_unique<GraphBlockCache>(budget);
    GraphBlockCache::GraphFiles files;
    for (const std::string& path : paths) {
        auto file = std::make_unique<GraphDataFile>();
        EXPECT_EQ(file->Open(path), 0) << path;
        const uint32_t id = file->GraphId();
        files.emplace(id, std::move(file));
    }
    EXPECT_EQ(cache->SetGraphFiles(files), 0);
    EXPECT_TRUE(files.empty());
    return cache;
}

void GiveFlags(GraphBlockCache& cache, const std::vector<std::string>& paths) {
    GraphBlockCache::FlagFiles files;
    for (const std::string& path : paths) {
        auto file = std::make_unique<GraphFlagFile>();
        EXPECT_EQ(file->Open(path), 0) << path;
        const uint32_t id = file->GraphId();
        files.emplace(id, std::move(file));
    }
    EXPECT_EQ(cache.SetFlagFiles(files), 0);
}

uint32_t State(const BlockView& view) { return ReadLe32(view.Block()); }

constexpr uint32_t kBits = GraphBlockCache::kSecondPartBit | GraphBlockCache::kFullDetailBit;

}  // namespace

TEST(SlotPoolTest, SlotsAreCommittedInIndexOrderWithinTheLimit) {
    const size_t page = VmRegion::PageSize();
    SlotPool pool;
    EXPECT_EQ(pool.Allocate(10), nullptr) << "no range yet";
    // 5 slots of 20 KiB: 100 KiB, but the range is never below 2 MiB.
    ASSERT_EQ(pool.Init(20 * 1024, 5, 50000), 0);
    EXPECT_EQ(pool.ReservedBytes(), SlotPool::kMinimumReservation);
    EXPECT_EQ(pool.SlotSize() % page, 0u);
    uint8_t* a = pool.Allocate(20000);
    uint8_t* b = pool.Allocate(20000);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(b, a + pool.SlotSize());
    // Brought in whole, as the block read into it will fill it.
    EXPECT_EQ(VmResidentBytes(a, 20000), VmRegion::RoundToPages(20000));
    a[19999] = 1;  // committed through its last byte
    EXPECT_EQ(pool.UsedBytes(), 40000u);
    EXPECT_EQ(pool.Allocate(10000), nullptr) << "40000 + 10000 reaches the limit";
    EXPECT_EQ(pool.Allocate(pool.SlotSize() + 1), nullptr) << "larger than a slot";
    pool.Free(a + 1);  // inside a slot: ignored
    pool.Free(&page);  // outside: ignored
    EXPECT_EQ(pool.UsedBytes(), 40000u);
    pool.Free(a);
    EXPECT_EQ(pool.CommittedAt(a), 0u);
    EXPECT_EQ(pool.Allocate(9000), a) << "the first free slot";
    VmFailNextCommits(1);
    EXPECT_EQ(pool.Allocate(100), nullptr) << "a refused commit";
    EXPECT_EQ(pool.UsedBytes(), 29000u);

    // Fewer slots of the same size fit the range: it is kept, slots freed.
    char* base = reinterpret_cast<char*>(a);
    ASSERT_EQ(pool.Init(20 * 1024, 2, 1 << 20), 0);
    EXPECT_EQ(pool.UsedBytes(), 0u);
    EXPECT_EQ(pool.SlotCount(), 2u);
    EXPECT_EQ(reinterpret_cast<char*>(pool.Allocate(100)), base);

    // Released whole: nothing is left to allocate from until it is made again.
    pool.Release();
    EXPECT_EQ(pool.ReservedBytes(), 0u);
    EXPECT_EQ(pool.UsedBytes(), 0u);
    EXPECT_EQ(pool.Allocate(100), nullptr);
    pool.FreeAll();  // nothing to give back
    ASSERT_EQ(pool.Init(20 * 1024, 2, 1 << 20), 0);
    uint8_t* again = pool.Allocate(100);
    ASSERT_NE(again, nullptr);
    again[99] = 1;
}

TEST(GraphBlockCacheTest, FullDetailDecidesWhatLoadsAndCompletionMovesABlockToTheFullPool) {
    TempDeviceRoot root;
    ASSERT_TRUE(SavePatternGraph("\\d1.g", 1, {{0, 3000, 1000}, {1, 6000, 2500}, {2, 100, 50}}));
    auto cache = CacheOver(1 << 20, {"\\d1.g"});

    // An empty list: full detail everywhere.
    BlockView zero = cache->GetBlock(BlockKey(1, 0) | 17);
    ASSERT_NE(zero.Block(), nullptr);
    EXPECT_EQ(zero.Key(), BlockKey(1, 0));
    EXPECT_EQ(State(zero) & kBits, kBits);
    EXPECT_EQ(zero.BlockBytes(), 4000u);
    EXPECT_TRUE(HoldsPattern(zero.Block(), 4000, 1, 0));
    EXPECT_TRUE(cache->FullPool().Contains(zero.Block()));

    // Only block 0 in full: others load their first part.
    const uint32_t onlyZero = 0;
    ASSERT_EQ(cache->SetFullDetailBlocks(&onlyZero, 1), 0);
    BlockView one = cache->GetBlock(BlockKey(1, 1));
    ASSERT_NE(one.Block(), nullptr);
    EXPECT_EQ(State(one) & kBits, 0u);
    EXPECT_EQ(one.BlockBytes(), 6000u);
    EXPECT_TRUE(cache->FirstPartPool().Contains(one.Block()));
    EXPECT_EQ(cache->FirstPartPool().UsedBytes(), 6000u);
    one.Release();

    // Wanting it in full completes it: both parts, in the full pool, and
    // the first-part slot goes back.
    const uint32_t keys[] = {BlockKey(1, 0), BlockKey(1, 1) | 5};
    ASSERT_EQ(cache->SetFullDetailBlocks(keys, 2), 0);
    one = cache->GetBlock(BlockKey(1, 1));
    ASSERT_NE(one.Block(), nullptr);
    EXPECT_EQ(State(one) & kBits, kBits);
    EXPECT_EQ(one.BlockBytes(), 8500u);
    EXPECT_TRUE(HoldsPattern(one.Block(), 8500, 1, 1));
    EXPECT_TRUE(cache->FullPool().Contains(one.Block()));
    EXPECT_EQ(cache->FirstPartPool().UsedBytes(), 0u);
    const GraphCacheStatistics stats = cache->GetStatistics();
    EXPECT_EQ(stats.blocksCached, 2) << "a completed block is still one block";
    EXPECT_EQ(stats.blockLoads, 3);
    EXPECT_EQ(stats.memoryUsed, 4000 + 8500);

    // More than 8 keys change nothing.
    const uint32_t nine[9] = {};
    EXPECT_EQ(cache->SetFullDetailBlocks(nine, 9), kGraphBadArgument);
    EXPECT_TRUE(cache->IsFullDetail(BlockKey(1, 1)));
    EXPECT_EQ(State(zero) & kBits, kBits);
    // Null keys: every loaded block wanted in full, and the list emptied.
    ASSERT_EQ(cache->SetFullDetailBlocks(&onlyZero, 1), 0);
    EXPECT_EQ(State(one) & GraphBlockCache::kFullDetailBit, 0u);
    ASSERT_EQ(cache->SetFullDetailBlocks(nullptr, 0), 0);
    EXPECT_EQ(State(one) & kBits, kBits);
    EXPECT_TRUE(cache->IsFullDetail(BlockKey(7, 7)));
}

TEST(GraphBlockCacheTest, ACompletedBlockKeepsItsFirstPartSlotWhileAViewStillReadsIt) {
    TempDeviceRoot root;
    ASSERT_TRUE(SavePatternGraph("\\d11.g", 11, {{1, 5000, 3000}}));
    auto cache = CacheOver(1 << 20, {"\\d11.g"});
    const uint32_t none = 0, key = BlockKey(11, 1);
    ASSERT_EQ(cache->SetFullDetailBlocks(&none, 1), 0);
    BlockView first = cache->GetBlock(key);
    ASSERT_NE(first.Block(), nullptr);
    ASSERT_EQ(cache->SetFullDetailBlocks(&key, 1), 0);
    BlockView full = cache->GetBlock(key);
    ASSERT_NE(full.Block(), nullptr);
    EXPECT_NE(full.Block(), first.Block());
    EXPECT_EQ(full.BlockBytes(), 8000u);
    // The first view still reads its block, from the old slot.
    EXPECT_EQ(cache->FirstPartPool().UsedBytes(), 5000u);
    EXPECT_TRUE(HoldsPattern(first.Block(), first.BlockBytes(), 11, 1));
    EXPECT_EQ(cache->GetStatistics().memoryUsed, 13000);
    first.Release();
    EXPECT_EQ(cache->FirstPartPool().UsedBytes(), 0u);
    EXPECT_EQ(cache->GetStatistics().memoryUsed, 8000);
    EXPECT_EQ(cache->GetLoadedBlock(key).Block(), full.Block());
}

TEST(GraphBlockCacheTest, StateBitsStoredInAFileAreClearedOnLoad) {
    // A stored block claiming its second part would let readers past the
    // end of a first-part slot.
    TempDeviceRoot root;
    GraphFileOptions options;
    options.graphId = 2;
    std::vector<GraphWriterBlock> blocks = PatternBlocks(2, {{3, 64, 64}});
    blocks[0].first[0] = 0x0D;  // bits 0, 2 and 3
    ASSERT_TRUE(SaveGraphFile("\\d2.g", options, blocks));
    auto cache = CacheOver(1 << 20, {"\\d2.g"});
    const uint32_t none = 0;
    ASSERT_EQ(cache->SetFullDetailBlocks(&none, 1), 0);
    BlockView view = cache->GetBlock(BlockKey(2, 3));
    ASSERT_NE(view.Block(), nullptr);
    EXPECT_EQ(State(view), 1u);
}

TEST(GraphBlockCacheTest, TheLeastRecentlyUsedBlockGoesFirst) {
    platform::ManualClock clock(1000);
    platform::ScopedClock useClock(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(SavePatternGraph(
        "\\d3.g", 3,
        {{1, 3000, 2000}, {2, 3000, 2000}, {3, 3000, 2000}, {4, 3000, 2000}, {5, 3000, 2000}}));
    // Room for three blocks of 5000 bytes.
    auto cache = CacheOver(16000, {"\\d3.g"});
    auto loaded = [&](uint32_t number) {
        return cache->GetLoadedBlock(BlockKey(3, number)).Block() != nullptr;
    };
    for (uint32_t b = 1; b <= 3; ++b) {
        clock.Advance(10);  // blocks 1, 2, 3 at ticks 1010, 1020, 1030
        ASSERT_NE(cache->GetBlock(BlockKey(3, b)).Block(), nullptr);
    }
    clock.Advance(10);
    ASSERT_NE(cache->GetBlock(BlockKey(3, 4)).Block(), nullptr);  // tick 1040
    EXPECT_FALSE(loaded(1));
    EXPECT_TRUE(loaded(2) && loaded(3) && loaded(4));

    // Hits stamp a block only on every 1024th call: four calls so far, so
    // the 1020th hit on block 2 stamps it with 1100, after blocks 3 and 4.
    clock.Advance(60);
    for (int i = 0; i < 1020; ++i) cache->GetBlock(BlockKey(3, 2));
    clock.Advance(10);
    ASSERT_NE(cache->GetBlock(BlockKey(3, 5)).Block(), nullptr);
    EXPECT_FALSE(loaded(3));
    EXPECT_TRUE(loaded(2) && loaded(4) && loaded(5));

    ASSERT_NE(cache->GetBlock(BlockKey(3, 1)).Block(), nullptr);
    EXPECT_FALSE(loaded(4)) << "block 4 (1040) was older than block 2 (1100)";
    const GraphCacheStatistics stats = cache->GetStatistics();
    EXPECT_EQ(stats.blocksCached, 3);
    EXPECT_EQ(stats.blockLoads, 6);
    EXPECT_EQ(stats.blockEvictions, 3);
    EXPECT_EQ(stats.flagEvictions, 0) << "no flag block was evicted";
    EXPECT_EQ(stats.flagBlocksCached, 0);
}

TEST(GraphBlockCacheTest, PinnedBlocksAreNeverEvictedAndAFullCacheOfPinnedBlocksRefuses) {
    platform::ManualClock clock(1000);
    platform::ScopedClock useClock(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(SavePatternGraph("\\d4.g", 4, {{1, 5000, 0}, {2, 5000, 0}, {3, 5000, 0}}));
    auto cache = CacheOver(11000, {"\\d4.g"});
    BlockView one = cache->GetBlock(BlockKey(4, 1));
    clock.Advance(10);
    BlockView two = cache->GetBlock(BlockKey(4, 2));
    BlockView three = cache->GetBlock(BlockKey(4, 3));
    EXPECT_EQ(three.Block(), nullptr);
    EXPECT_EQ(three.Code(), kGraphNoSlot);
    EXPECT_TRUE(HoldsPattern(one.Block(), 5000, 4, 1));
    EXPECT_EQ(cache->GetStatistics().blockEvictions, 0);

    one.Release();  // now the oldest and free to go
    three = cache->GetBlock(BlockKey(4, 3));
    ASSERT_NE(three.Block(), nullptr);
    EXPECT_EQ(cache->GetLoadedBlock(BlockKey(4, 1)).Block(), nullptr);
    EXPECT_TRUE(HoldsPattern(two.Block(), 5000, 4, 2));
}

TEST(GraphBlockCacheTest, ReleaseMemoryKeepsTheFourNewestBlocksAndPassesOverPinnedOnes) {
    platform::ManualClock clock(1000);
    platform::ScopedClock useClock(clock);
    TempDeviceRoot root;
    std::vector<PatternBlockSize> sizes;
    for (uint32_t b = 0; b < 7; ++b) sizes.push_back({b, 2000, 0});
    ASSERT_TRUE(SavePatternGraph("\\d0.g", 0, sizes));
    auto cache = CacheOver(1 << 20, {"\\d0.g"});
    for (uint32_t b = 0; b < 5; ++b) {
        clock.Advance(10);
        ASSERT_NE(cache->GetBlock(BlockKey(0, b)).Block(), nullptr);
    }
    // Five blocks: one may go, whatever is asked. Key 0 (block 0 of graph
    // 0) is never released, so block 1 goes.
    EXPECT_EQ(cache->ReleaseMemory(1 << 30), 2000u);
    EXPECT_EQ(cache->LoadedBlockCount(), 4);
    EXPECT_EQ(cache->GetLoadedBlock(BlockKey(0, 1)).Block(), nullptr);
    EXPECT_EQ(cache->ReleaseMemory(1 << 30), 0u);

    clock.Advance(10);
    ASSERT_NE(cache->GetBlock(BlockKey(0, 5)).Block(), nullptr);
    clock.Advance(10);
    ASSERT_NE(cache->GetBlock(BlockKey(0, 6)).Block(), nullptr);
    // Six loaded: two may go. Block 2 is pinned, so 3 and 4 go; asking for
    // 1000 bytes stops after the first.
    BlockView pinned = cache->GetBlock(BlockKey(0, 2));
    EXPECT_EQ(cache->ReleaseMemory(1000), 2000u);
    EXPECT_EQ(cache->GetLoadedBlock(BlockKey(0, 3)).Block(), nullptr);
    EXPECT_EQ(cache->ReleaseMemory(1000), 2000u);
    EXPECT_EQ(cache->GetLoadedBlock(BlockKey(0, 4)).Block(), nullptr);
    EXPECT_NE(cache->GetLoadedBlock(BlockKey(0, 2)).Block(), nullptr);
    EXPECT_EQ(cache->Release(1), 0u) << "the registry's request is ReleaseMemory";
    EXPECT_EQ(cache->GetStatistics().memoryUsed, 4 * 2000);
}

TEST(GraphBlockCacheTest, LoadFailuresGiveTheirCodeAndReturnTheSlot) {
    TempDeviceRoot root;
    ASSERT_TRUE(SavePatternGraph("\\d5.g", 5, {{1, 3000, 100}, {2, 2, 0}}, kGraphMethodZlib));
    // Block 1's first stream damaged after the file was written: it opens,
    // but the block cannot be read.
    std::string bytes = root.ReadFile("\\d5.g");
    GraphDataFile probe;
    ASSERT_EQ(probe.Open("\\d5.g"), 0);
    bytes[probe.Entry(0).offset + probe.Entry(0).storedFirst / 2] ^= 0x55;
    root.WriteFile("\\d5.g", bytes);
    auto cache = CacheOver(1 << 20, {"\\d5.g"});
    const uint32_t none = 0;
    ASSERT_EQ(cache->SetFullDetailBlocks(&none, 1), 0);

    struct Case {
        const char* what;
        uint32_t key;
        int code;
    };
    const Case cases[] = {
        {"no graph file of that id", BlockKey(6, 1), kGraphNoBlock},
        {"no block of that number", BlockKey(5, 3), kGraphNoBlock},
        {"a damaged stream", BlockKey(5, 1), kGraphBlockUnreadable},
        {"too small for a state word", BlockKey(5, 2), kGraphBlockUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockView view = cache->GetBlock(c.key);
        EXPECT_EQ(view.Block(), nullptr);
        EXPECT_EQ(view.Code(), c.code);
        EXPECT_EQ(cache->FirstPartPool().UsedBytes(), 0u);
        EXPECT_EQ(cache->GetStatistics().memoryUsed, 0);
    }
    EXPECT_EQ(cache->LoadSecondPart(BlockKey(5, 1)), kGraphNoBlock) << "not loaded";
    EXPECT_EQ(cache->GetStatistics().blocksCached, 0);
}

TEST(GraphBlockCacheTest, ABlockLargerThanTheBudgetEvictsNothing) {
    TempDeviceRoot root;
    ASSERT_TRUE(SavePatternGraph("\\d6.g", 6, {{1, 2000, 0}, {2, 2000, 0}, {3, 90000, 0}}));
    auto cache = CacheOver(50000, {"\\d6.g"});
    ASSERT_NE(cache->GetBlock(BlockKey(6, 1)).Block(), nullptr);
    ASSERT_NE(cache->GetBlock(BlockKey(6, 2)).Block(), nullptr);
    EXPECT_EQ(cache->GetBlock(BlockKey(6, 3)).Code(), kGraphNoSlot);
    EXPECT_EQ(cache->LoadedBlockCount(), 2);
    EXPECT_EQ(cache->GetStatistics().blockEvictions, 0);
    // The huge block did not size the slots of the others.
    EXPECT_LT(cache->FullPool().SlotSize(), 90000u);
}

TEST(GraphBlockCacheTest, FlagBlocksComeWithTheirBlocksAndAreCountedOutOnlyWhenThere) {
    platform::ManualClock clock(1000);
    platform::ScopedClock useClock(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(SavePatternGraph("\\d7.g", 7, {{1, 3000, 0}, {2, 3000, 0}}));
    ASSERT_TRUE(SavePatternGraph("\\d8.g", 8, {{1, 3000, 0}}));
    ASSERT_TRUE(SavePatternFlags("\\d7.gf0", 7, {{1, 500, 0}, {2, 600, 0}}));
    auto cache = CacheOver(7500, {"\\d7.g", "\\d8.g"});
    GiveFlags(*cache, {"\\d7.gf0"});

    BlockView view = cache->GetBlock(BlockKey(7, 1));
    ASSERT_NE(view.Flags(), nullptr);
    EXPECT_EQ(view.FlagBytes(), 500u);
    EXPECT_TRUE(HoldsPattern(view.Flags(), 500, 107, 1));
    view.Release();
    clock.Advance(10);
    view = cache->GetBlock(BlockKey(8, 1));  // graph 8 has no flag file
    ASSERT_NE(view.Block(), nullptr);
    EXPECT_EQ(view.Flags(), nullptr);
    view.Release();
    clock.Advance(10);
    // 3500 + 3000 in use; block 7/2 needs 3000 + 600: block 7/1 goes with
    // its flags.
    ASSERT_NE(cache->GetBlock(BlockKey(7, 2)).Flags(), nullptr);
    GraphCacheStatistics stats = cache->GetStatistics();
    EXPECT_EQ(stats.blockEvictions, 1);
    EXPECT_EQ(stats.flagEvictions, 1);
    EXPECT_EQ(stats.flagBlocksCached, 1);
    EXPECT_EQ(stats.flagLoads, 2);
    clock.Advance(10);
    // Now block 8/1, without flags, is the oldest; 3600 + 3000 + 500 fit.
    ASSERT_NE(cache->GetBlock(BlockKey(7, 1)).Flags(), nullptr);
    stats = cache->GetStatistics();
    EXPECT_EQ(stats.blockEvictions, 2);
    EXPECT_EQ(stats.flagEvictions, 1) << "8/1 had no flag block to evict";
    EXPECT_EQ(stats.flagBlocksCached, 2);

    cache->UnloadFlags();
    stats = cache->GetStatistics();
    EXPECT_EQ(stats.flagBlocksCached, 0);
    EXPECT_EQ(cache->FlagPool().UsedBytes(), 0u);
    EXPECT_EQ(cache->GetBlock(BlockKey(7, 1)).Flags(), nullptr);
}

TEST(GraphBlockCacheTest, RandomLoadsStayWithinTheBudget) {
    TempDeviceRoot root;
    std::vector<PatternBlockSize> sizes;
    std::mt19937 rng(11);
    for (uint32_t b = 0; b < 64; ++b) sizes.push_back({b, 1000 + rng() % 9000, rng() % 4000});
    ASSERT_TRUE(SavePatternGraph("\\d9.g", 9, sizes, kGraphMethodZlib));
    const int64_t budget = 60000;
    auto cache = CacheOver(budget, {"\\d9.g"});
    for (int i = 0; i < 2000; ++i) {
        const uint32_t b = rng() % 64;
        if (i % 100 == 0) {
            const uint32_t key = BlockKey(9, rng() % 64);
            ASSERT_EQ(cache->SetFullDetailBlocks(&key, 1), 0);
        }
        BlockView view = cache->GetBlock(BlockKey(9, b));
        ASSERT_NE(view.Block(), nullptr) << i;
        ASSERT_TRUE(HoldsPattern(view.Block(), view.BlockBytes(), 9, b)) << i;
        const GraphCacheStatistics stats = cache->GetStatistics();
        ASSERT_LE(stats.memoryUsed, budget);
        ASSERT_EQ(static_cast<size_t>(stats.memoryUsed),
                  cache->FullPool().UsedBytes() + cache->FirstPartPool().UsedBytes());
        ASSERT_EQ(stats.blocksCached, cache->LoadedBlockCount());
    }
}

TEST(GraphBlockCacheTest, TwoThreadsQueryWhileAThirdReleasesMemory) {
    // Every view is checked against the block's pattern while it is held;
    // an evicted slot reads as zeros or faults, another block's pattern
    // differs. Full detail for half the blocks, so completions happen under
    // views of the other thread too.
    TempDeviceRoot root;
    std::vector<PatternBlockSize> sizes;
    for (uint32_t b = 0; b < 40; ++b) sizes.push_back({b, 2000 + 97 * b, 1500});
    ASSERT_TRUE(SavePatternGraph("\\d10.g", 10, sizes, kGraphMethodZlib));
    auto cache = CacheOver(60000, {"\\d10.g"});
    std::vector<uint32_t> keys;
    for (uint32_t b = 0; b < 8; ++b) keys.push_back(BlockKey(10, b * 5));
    ASSERT_EQ(cache->SetFullDetailBlocks(keys.data(), static_cast<int>(keys.size())), 0);

    std::atomic<int> bad{0};
    std::atomic<int> queriers{2};
    auto query = [&](uint32_t seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 3000; ++i) {
            const uint32_t b = rng() % 40;
            BlockView view = cache->GetBlock(BlockKey(10, b));
            if (view.Block() == nullptr) continue;  // every slot pinned at that moment
            if (!HoldsPattern(view.Block(), view.BlockBytes(), 10, b)) ++bad;
            BlockView again = cache->GetLoadedBlock(BlockKey(10, (b + 1) % 40));
            if (again.Block() != nullptr &&
                !HoldsPattern(again.Block(), again.BlockBytes(), 10, (b + 1) % 40)) {
                ++bad;
            }
        }
        --queriers;
    };
    std::thread first(query, 1), second(query, 2);
    std::thread releaser([&] {
        while (queriers.load() > 0) cache->ReleaseMemory(8000);
    });
    first.join();
    second.join();
    releaser.join();
    EXPECT_EQ(bad.load(), 0);
    const GraphCacheStatistics stats = cache->GetStatistics();
    EXPECT_GT(stats.blockEvictions, 0);
    EXPECT_EQ(stats.blocksCached, cache->LoadedBlockCount());
    EXPECT_EQ(static_cast<size_t>(stats.memoryUsed),
              cache->FullPool().UsedBytes() + cache->FirstPartPool().UsedBytes());
}

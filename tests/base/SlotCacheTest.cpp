#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "base/SlotCache.h"

namespace {

constexpr std::size_t kSlot = 512;

// Reserves and publishes a run under key k with value v; its first slot.
int Put(SlotCache& cache, std::uint32_t k, std::size_t bytes, std::int32_t v = 0) {
    void* p = cache.Allocate(k, 0, bytes);
    if (p == nullptr) return -1;
    return cache.SetUserValue(p, v);
}

TEST(SlotCacheTest, OwnersPatternReservePublishFindFree) {
    SlotCache cache(4 * kSlot - 100, kSlot);  // rounded up to 4 slots
    ASSERT_EQ(cache.SlotCount(), 4);

    char* p = static_cast<char*>(cache.Allocate(0x11, 0x22, kSlot + 1));
    ASSERT_NE(p, nullptr);
    int first = cache.SlotIndexOf(p);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(cache.IsReserved(first));
    EXPECT_EQ(cache.Find(0x2200000011ull), first);
    EXPECT_EQ(cache.GetKey(first), 0x2200000011ull);
    EXPECT_EQ(cache.SlotIndexOf(p + kSlot), 1);  // the run's second slot
    std::memset(p, 0x3C, 2 * kSlot);

    EXPECT_EQ(cache.SetUserValue(p, 7), first);
    EXPECT_TRUE(cache.IsInUse(first));
    EXPECT_EQ(cache.GetUserValue(first), 7);
    EXPECT_EQ(cache.SlotData(first), p);
    EXPECT_EQ(p[2 * kSlot - 1], 0x3C);

    // Not first-slot addresses and addresses outside start no run.
    EXPECT_EQ(cache.SetUserValue(p + kSlot, 1), -1);
    EXPECT_EQ(cache.SetUserValue(p + 4 * kSlot, 1), -1);
    EXPECT_EQ(cache.SlotIndexOf(p + 4 * kSlot), -1);
    EXPECT_EQ(cache.SlotIndexOf(p - 1), -1);

    EXPECT_EQ(cache.SetUserValue(p, -1), 2);
    EXPECT_EQ(cache.Find(0x2200000011ull), -1);
    EXPECT_FALSE(cache.IsInUse(first));

    // A discarded reservation (a failed decode) gives its slots back too.
    void* q = cache.Allocate(5, 0, 4 * kSlot);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(cache.Free(cache.SlotIndexOf(q)), 4);
    EXPECT_EQ(cache.Allocate(6, 0, 4 * kSlot + 1), nullptr);  // larger than the arena
}

TEST(SlotCacheTest, EvictsTheLeastRecentlyUsedRuns) {
    struct Case {
        const char* name;
        std::vector<int> touch;  // slots used, in order, after filling 0..3
        std::size_t request;     // bytes
        std::vector<bool> kept;  // which of the four one-slot runs survive
    };
    const Case cases[] = {
        {"oldest single run", {}, kSlot, {false, true, true, true}},
        {"touched runs are newer", {0, 2}, kSlot, {true, false, true, true}},
        // Two slots: the pair of neighbours whose newer run is oldest.
        {"pair with oldest newest stamp", {0, 1}, 2 * kSlot, {true, true, false, false}},
        {"pair at the start", {2, 3}, 2 * kSlot, {false, false, true, true}},
        {"whole arena", {3, 1}, 4 * kSlot, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlotCache cache(4 * kSlot, kSlot);
        for (std::uint32_t k = 0; k < 4; ++k) ASSERT_EQ(Put(cache, k, kSlot), static_cast<int>(k));
        for (int s : c.touch) cache.SlotData(s);
        ASSERT_NE(cache.Allocate(99, 0, c.request), nullptr);
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(cache.Find(k) >= 0, c.kept[k]) << k;
    }
}

TEST(SlotCacheTest, HeldAndReservedRunsAreNeverEvicted) {
    SlotCache cache(3 * kSlot, kSlot);
    int a = Put(cache, 1, kSlot);
    int b = Put(cache, 2, kSlot);
    void* reserved = cache.Allocate(3, 0, kSlot);
    ASSERT_TRUE(a >= 0 && b >= 0 && reserved);

    char* pa = static_cast<char*>(cache.SlotData(a));
    ASSERT_TRUE(cache.AddRef(pa + 10));  // any address inside the run
    EXPECT_EQ(cache.GetRefCount(a), 1);
    cache.SlotData(b);  // b is newer, yet a is held
    ASSERT_NE(cache.Allocate(4, 0, kSlot), nullptr);
    EXPECT_EQ(cache.Find(1), a);
    EXPECT_EQ(cache.Find(2), -1);

    // Everything held or reserved: no room.
    ASSERT_TRUE(cache.AddRef(cache.SlotData(cache.Find(4))));
    EXPECT_EQ(cache.Allocate(5, 0, 1), nullptr);
    EXPECT_EQ(cache.Allocate(5, 0, 2 * kSlot), nullptr);

    // Released: evictable again.
    EXPECT_TRUE(cache.Release(pa));
    EXPECT_NE(cache.Allocate(5, 0, 1), nullptr);
    EXPECT_EQ(cache.Find(1), -1);
    EXPECT_TRUE(cache.IsReserved(cache.SlotIndexOf(reserved)));
}

TEST(SlotCacheTest, AReleaseWithoutAHoldIsRefused) {
    SlotCache cache(2 * kSlot, kSlot);
    char* p = static_cast<char*>(cache.Allocate(1, 0, 2 * kSlot));
    ASSERT_NE(p, nullptr);
    cache.SetUserValue(p, 0);
    EXPECT_FALSE(cache.Release(p));
    EXPECT_EQ(cache.GetRefCount(0), 0);
    ASSERT_TRUE(cache.AddRef(p + kSlot));
    EXPECT_TRUE(cache.Release(p));
    EXPECT_FALSE(cache.Release(p + kSlot));
    EXPECT_EQ(cache.GetRefCount(0), 0);
    // Free slots and foreign addresses hold nothing.
    cache.Free(0);
    EXPECT_FALSE(cache.AddRef(p));
    int local;
    EXPECT_FALSE(cache.AddRef(&local));
    EXPECT_FALSE(cache.Release(&local));
}

TEST(SlotCacheTest, StampsAreRenormalisedWhenTheCounterWraps) {
    SlotCache cache(3 * kSlot, kSlot);
    cache.SetStampCounter(0xFFFFFFFFu - 4);
    int a = Put(cache, 1, kSlot);  // stamp ...FC
    int b = Put(cache, 2, kSlot);  // ...FD
    int c = Put(cache, 3, kSlot);  // ...FE
    cache.SlotData(a);             // ...FF: a is now newest
    ASSERT_EQ(cache.GetStamp(a), 0xFFFFFFFFu);
    // The wrap: every stamp drops by the oldest (b's), then b is stamped
    // just above the newest.
    cache.SlotData(b);
    EXPECT_EQ(cache.GetStamp(c), 1u);
    EXPECT_EQ(cache.GetStamp(a), 2u);
    EXPECT_EQ(cache.GetStamp(b), 3u);
    EXPECT_EQ(cache.StampCounter(), 3u);
    // The order survives: c is evicted first, then a.
    ASSERT_NE(cache.Allocate(4, 0, kSlot), nullptr);
    EXPECT_EQ(cache.Find(3), -1);
    ASSERT_NE(cache.SetUserValue(cache.Allocate(5, 0, kSlot), 0), -1);
    EXPECT_EQ(cache.Find(1), -1);
    EXPECT_EQ(cache.Find(2), b);
}

TEST(SlotCacheTest, ASecondRunUnderOneKeyLeavesTheFirstFindable) {
    SlotCache cache(2 * kSlot, kSlot);
    int first = Put(cache, 9, kSlot);
    void* second = cache.Allocate(9, 0, kSlot);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cache.Find(9), first);
    cache.SetUserValue(second, -1);
    EXPECT_EQ(cache.Find(9), first);
    EXPECT_TRUE(cache.IsInUse(first));
}

// Slot sizes that are powers of 2 and others: an address anywhere in a run
// finds its slot and holds the whole run, after other runs came and went.
TEST(SlotCacheTest, AnyAddressOfARunHoldsItWhateverTheSlotSize) {
    for (std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{512}}) {
        SCOPED_TRACE(size);
        SlotCache cache(8 * size, size);
        ASSERT_EQ(Put(cache, 1, 2 * size), 0);
        const int run = Put(cache, 2, 3 * size + 1);  // four slots
        ASSERT_EQ(run, 2);
        const char* p = static_cast<const char*>(cache.SlotData(run));
        for (std::size_t offset : {std::size_t{0}, size - 1, size, 4 * size - 1}) {
            EXPECT_EQ(cache.SlotIndexOf(p + offset), run + int(offset / size));
            ASSERT_TRUE(cache.AddRef(p + offset));
        }
        EXPECT_EQ(cache.GetRefCount(run), 4);
        EXPECT_EQ(cache.SlotIndexOf(p + 6 * size), -1);  // past the arena
        EXPECT_EQ(cache.Free(0), 2);
        EXPECT_EQ(Put(cache, 3, size), 0);
        ASSERT_TRUE(cache.Release(p + 4 * size - 1));
        EXPECT_EQ(cache.GetRefCount(run), 3);
        EXPECT_EQ(cache.Find(2), run);
        EXPECT_EQ(cache.Find(1), -1);
    }
}

TEST(SlotCacheTest, ARunTakesTheFirstFreeRoomElseTheOldestUnheldRunLongEnough) {
    // Random reserves, publications, uses, holds and frees of runs of 1 to
    // 10 slots in a cache of 100, each reserve checked against the rule
    // worked out from the outside: the first free stretch long enough, else
    // the published run with the oldest stamp that is long enough and not
    // held (which goes), else a window of several runs (not checked here).
    struct Run {
        std::uint32_t key;
        int length;
        bool published;
        int refs;
    };
    constexpr int kSlots = 100;
    constexpr std::size_t kSize = 16;
    SlotCache cache(kSlots * kSize, kSize);
    std::map<int, Run> runs;  // by first slot
    std::uint32_t seed = 7, nextKey = 1;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    auto pick = [&]() {
        auto it = runs.begin();
        std::advance(it, next(static_cast<int>(runs.size())));
        return it;
    };
    int checkedFree = 0, checkedOldest = 0;
    for (int step = 0; step < 20000; ++step) {
        const int op = runs.empty() ? 0 : next(10);
        if (op < 4) {
            const int n = 1 + next(10);
            std::vector<bool> used(kSlots, false);
            for (const auto& [first, run] : runs) {
                for (int i = first; i < first + run.length; ++i) used[i] = true;
            }
            int expected = -1;
            for (int i = 0, gap = 0; i < kSlots && expected < 0; ++i) {
                gap = used[i] ? 0 : gap + 1;
                if (gap == n) expected = i - n + 1;
            }
            int victim = -1;
            if (expected < 0) {
                for (const auto& [first, run] : runs) {
                    if (!run.published || run.refs > 0 || run.length < n) continue;
                    if (victim < 0 || cache.GetStamp(first) < cache.GetStamp(victim)) victim = first;
                }
                expected = victim;
            }
            void* p = cache.Allocate(nextKey, 0, n * kSize);
            if (p == nullptr) {
                ASSERT_EQ(expected, -1) << "step " << step;
                continue;
            }
            const int got = cache.SlotIndexOf(p);
            if (expected >= 0) {
                ASSERT_EQ(got, expected) << "step " << step << ", " << n << " slots";
                ++(victim >= 0 ? checkedOldest : checkedFree);
            }
            // Whatever went is no longer found under its key.
            for (auto it = runs.begin(); it != runs.end();) {
                it = cache.Find(it->second.key) == it->first ? std::next(it) : runs.erase(it);
            }
            runs[got] = Run{nextKey++, n, false, 0};
            if (next(5) > 0) {
                ASSERT_EQ(cache.SetUserValue(p, 0), got);
                runs[got].published = true;
            }
        } else if (op < 7) {
            cache.SlotData(pick()->first);
        } else if (op == 7) {
            auto it = pick();
            if (it->second.refs > 0 && next(2) == 0) {
                ASSERT_TRUE(cache.Release(cache.SlotData(it->first)));
                --it->second.refs;
            } else if (it->second.refs < 2) {
                ASSERT_TRUE(cache.AddRef(cache.SlotData(it->first)));
                ++it->second.refs;
            }
        } else if (op == 8) {
            auto it = pick();
            if (!it->second.published) {
                ASSERT_EQ(cache.SetUserValue(cache.SlotData(it->first), 0), it->first);
                it->second.published = true;
            }
        } else {
            auto it = pick();
            ASSERT_EQ(cache.Free(it->first), it->second.length);
            runs.erase(it);
        }
    }
    // Both rules were met many times over.
    EXPECT_GT(checkedFree, 1000);
    EXPECT_GT(checkedOldest, 1000);
}

// A cache set up where an earlier one's memory lay (the arena gives freed
// memory back out) finds every slot free, whatever the earlier cache left in
// the slots it never wrote, and a run may cross from the slots it has used
// into those it has not.
TEST(SlotCacheTest, ANewCacheFindsEverySlotFreeWhateverItsMemoryHeld) {
    constexpr int kSlots = 200;
    {
        SlotCache earlier(kSlots * kSlot, kSlot);
        for (std::uint32_t k = 0; k < kSlots; ++k) {
            const int slot = Put(earlier, k + 1, kSlot, 9);
            ASSERT_EQ(slot, static_cast<int>(k));
            ASSERT_TRUE(earlier.AddRef(earlier.SlotData(slot)));
        }
    }
    SlotCache cache(kSlots * kSlot, kSlot);
    ASSERT_EQ(cache.SlotCount(), kSlots);
    const char* arena = static_cast<const char*>(cache.SlotData(0));
    for (int i = 0; i < kSlots; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(cache.IsInUse(i));
        EXPECT_FALSE(cache.IsReserved(i));
        EXPECT_EQ(cache.GetUserValue(i), -1);
        EXPECT_EQ(cache.GetKey(i), 0u);
        EXPECT_EQ(cache.GetRefCount(i), 0);
        EXPECT_FALSE(cache.AddRef(arena + i * kSlot));
        EXPECT_EQ(cache.Free(i), -1);
    }
    EXPECT_EQ(cache.Find(1), -1);

    // Runs of 3 slots up to slot 150, those before slot 120 held: one of 60
    // takes the unheld runs from slot 120 and 30 slots never used after them.
    for (std::uint32_t k = 0; k < 50; ++k)
        ASSERT_EQ(Put(cache, k + 1, 3 * kSlot), static_cast<int>(3 * k));
    for (int i = 0; i < 120; i += 3) ASSERT_TRUE(cache.AddRef(arena + i * kSlot));
    EXPECT_EQ(Put(cache, 1000, 60 * kSlot), 120);
    EXPECT_EQ(cache.GetKey(179), 1000u);
    EXPECT_EQ(cache.GetRefCount(120), 0);
    EXPECT_EQ(cache.Find(40), 117) << "the held run before it stays";
    EXPECT_EQ(cache.Find(41), -1);
    EXPECT_EQ(cache.Find(50), -1);
    EXPECT_FALSE(cache.IsInUse(180));
    EXPECT_EQ(Put(cache, 2000, 20 * kSlot), 180) << "the rest is still free";
}

}  // namespace

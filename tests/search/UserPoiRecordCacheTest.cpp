#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/UserPoiRecordCache.h"

TEST(UserPoiRecordCacheTest, HoldsCopiesWithinTheBudgetAndStartsOverWhenFull) {
    const std::vector<uint8_t> record(40, 7);
    // What one record of 40 bytes counts against the budget.
    UserPoiRecordCache probe(1 << 20);
    probe.Store(44, record.data(), 40, 0, 0);
    const size_t one = probe.Bytes();
    UserPoiRecordCache cache(3 * one);
    for (uint32_t offset = 44; offset < 44 + 3 * 40; offset += 40) {
        cache.Store(offset, record.data(), 40, int32_t(offset), -1);
    }
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_LE(cache.Bytes(), 3 * one);
    UserPoiRecordCache::Record held{};
    ASSERT_TRUE(cache.Find(84, held));
    EXPECT_EQ(std::vector<uint8_t>(held.bytes, held.bytes + held.length), record);
    EXPECT_EQ(held.x, 84);
    EXPECT_EQ(held.y, -1);
    EXPECT_FALSE(cache.Find(85, held));

    // The fourth does not fit: the cache starts over with it alone.
    cache.Store(1000, record.data(), 40, 1, 2);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_FALSE(cache.Find(84, held));
    EXPECT_TRUE(cache.Find(1000, held));

    // A record larger than the whole budget is read each time, not held.
    const std::vector<uint8_t> large(3 * one, 1);
    cache.Store(2000, large.data(), uint32_t(large.size()), 0, 0);
    EXPECT_FALSE(cache.Find(2000, held));
    EXPECT_TRUE(cache.Find(1000, held));

    UserPoiRecordCache none(0);
    none.Store(44, record.data(), 40, 0, 0);
    EXPECT_EQ(none.Count(), 0u);
}

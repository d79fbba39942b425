// The search's label table against std::map, over runs that fit its
// reserve, grow it several times and follow a large run (shrunk back).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>

#include "routing/LabelTable.h"

void PrintTo(const SearchLabel& l, std::ostream* os) {
    *os << "{cost " << l.cost << ", from " << l.predecessor << ", by " << l.viaEdge << "}";
}

namespace {

TEST(LabelTableTest, EachRunMatchesAMapAndForgetsTheRunBefore) {
    struct Run {
        const char* name;
        int insertions;
        uint32_t keySpan;  // keys are node-like ids below 2^31, all even
    };
    const Run runs[] = {
        {"a few labels", 10, 64},
        {"a block's worth, many met again", 40000, 30000},
        {"grown to several times the reserve", 300000, 1u << 30},
        {"small again after the large run", 5, 1u << 30},
        {"one graph's block ids", 20000, 1u << 22},
    };
    LabelTable table;
    // A fresh table is small; a cleared one keeps what a long route grew it
    // to, but not what a run far past that did.
    const size_t reserve = table.Capacity();
    EXPECT_LE(reserve, size_t{1} << 12);
    size_t grown = reserve;
    std::map<uint32_t, SearchLabel> previous;
    std::mt19937 random(109);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        table.Clear();
        EXPECT_EQ(table.Size(), 0u);
        EXPECT_EQ(table.Capacity(), grown <= (size_t{1} << 18) ? grown : reserve);
        for (const auto& [key, label] : previous) {
            ASSERT_EQ(table.Find(key), nullptr) << key;
        }
        std::map<uint32_t, SearchLabel> expected;
        for (int i = 0; i < run.insertions; ++i) {
            const uint32_t key = (1u << 22 | random() % run.keySpan) & ~1u & 0x7FFFFFFF;
            const SearchLabel label{static_cast<int32_t>(random()), uint32_t(i), key ^ 0x55u};
            const LabelTable::InsertResult at = table.Insert(key, label);
            const auto [it, fresh] = expected.emplace(key, label);
            ASSERT_EQ(at.inserted, fresh) << key;
            ASSERT_EQ(*at.value, it->second) << key;
            // Every third present key is updated in place, as a cheaper
            // label replaces an old one.
            if (!fresh && i % 3 == 0) {
                at.value->cost = -i;
                it->second.cost = -i;
            }
        }
        EXPECT_EQ(table.Size(), expected.size());
        for (const auto& [key, label] : expected) {
            const SearchLabel* found = table.Find(key);
            ASSERT_NE(found, nullptr) << key;
            ASSERT_EQ(*found, label) << key;
            ASSERT_EQ(table.Find(key + 1), nullptr) << key + 1;
        }
        grown = table.Capacity();
        previous = std::move(expected);
    }
}

TEST(LabelTableTest, IdZeroIsKeptLikeAnyOtherKey) {
    // 0 is no node's id, but an unreadable edge may name it: its label must
    // neither read as an empty slot nor outlive the run.
    LabelTable table;
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(table.Find(0), nullptr);
        EXPECT_TRUE(table.Insert(4, {1, 2, 3}).inserted);
        EXPECT_TRUE(table.Insert(0, {7, 8, 9}).inserted);
        EXPECT_FALSE(table.Insert(0, {1, 1, 1}).inserted);
        EXPECT_EQ(table.Size(), 2u);
        ASSERT_NE(table.Find(0), nullptr);
        EXPECT_EQ(*table.Find(0), (SearchLabel{7, 8, 9}));
        EXPECT_EQ(*table.Find(4), (SearchLabel{1, 2, 3}));
        table.Clear();
    }
}

}  // namespace

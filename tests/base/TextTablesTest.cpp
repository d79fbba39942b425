/*
 * Checks the constant text tables for internal consistency as well as for expected totals. Census
 * walks a case table page by page and returns its entry count and used pages, which are then
 * compared with fixed values. The Latin base table is checked for order and for its split by
 * script, and each code page for a reverse table that matches its forward one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <utility>

#include "base/TextTables.h"

namespace {

// Entry count and pages of a case table, checking each page's bitmap against
// its entries on the way.
std::pair<uint32_t, std::set<int>> Census(const CasePage* pages) {
    uint32_t total = 0;
    std::set<int> used;
    for (int p = 0; p < 256; ++p) {
        const CasePage& page = pages[p];
        // An unused page is skipped whole, so its bitmap goes unchecked.
        if (page.count == 0) continue;
        used.insert(p);
        total += page.count;
        int bits = 0;
        // The bitmap has 256 bits, one per low byte. An equal bit count, together with the
        // per-entry checks below, proves that no bit is set without an entry.
        for (int i = 0; i < 32; ++i) bits += std::popcount(page.bitmap[i]);
        EXPECT_EQ(bits, static_cast<int>(page.count)) << "page " << p;
        for (uint32_t i = 0; i < page.count; ++i) {
            const uint32_t low = page.entries[i].codePoint & 0xFF;
            EXPECT_EQ(page.entries[i].codePoint >> 8, static_cast<uint32_t>(p));
            // For code point 0x0141 the low byte is 0x41, which is bit 1 of bitmap byte 8.
            EXPECT_TRUE(page.bitmap[low >> 3] & (1u << (low & 7)));
            if (i > 0) {
                EXPECT_LT(page.entries[i - 1].codePoint, page.entries[i].codePoint);
            }
        }
    }
    return {total, used};
}

TEST(TextTablesTest, CaseTablesHoldUnicode60) {
    const auto [upperCount, upperPages] = Census(kUpperCasePages);
    EXPECT_EQ(upperCount, 1215u);
    EXPECT_EQ(upperPages, (std::set<int>{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x1D, 0x1E, 0x1F, 0x21,
                                         0x2C, 0x2D, 0xA6, 0xA7, 0xFB, 0xFF}));
    const auto [lowerCount, lowerPages] = Census(kLowerCasePages);
    EXPECT_EQ(lowerCount, 952u);
    EXPECT_EQ(lowerPages, (std::set<int>{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1E, 0x1F, 0x21,
                                         0x2C, 0xA6, 0xA7, 0xFF}));
}

TEST(TextTablesTest, LatinBaseTable) {
    ASSERT_EQ(kLatinBaseCount, 762u);
    EXPECT_EQ(kLatinBaseTable[0].codePoint, 0x00C0);
    EXPECT_EQ(kLatinBaseTable[kLatinBaseCount - 1].codePoint, 0x1FFA);
    int latin = 0, greek = 0, cyrillic = 0;
    for (size_t i = 0; i < kLatinBaseCount; ++i) {
        const uint16_t cp = kLatinBaseTable[i].codePoint;
        if (i > 0) {
            EXPECT_LT(kLatinBaseTable[i - 1].codePoint, cp);
        }
        // The three ranges don't overlap and their expected counts add up to 762, so an entry
        // outside all of them would make a count fail.
        if (cp < 0x0370 || (cp >= 0x1E00 && cp < 0x1F00)) ++latin;
        if ((cp >= 0x0370 && cp < 0x0400) || cp >= 0x1F00) ++greek;
        if (cp >= 0x0400 && cp < 0x0530) ++cyrillic;
    }
    EXPECT_EQ(latin, 514);
    EXPECT_EQ(greek, 196);
    EXPECT_EQ(cyrillic, 52);
}

TEST(TextTablesTest, CodePageDirectory) {
    for (int id = 1250; id <= 1258; ++id) {
        // The slot is the sum of the id's two lowest hex digits: 1250 is 0x4E2, giving 14 + 2 =
        // 16, and 1258 is 0x4EA, giving 24. The nine ids thus land in separate slots.
        const CodePageTable* table = kCodePageDirectory[((id >> 4) & 15) + (id & 15)];
        ASSERT_NE(table, nullptr) << id;
        EXPECT_EQ(table->id, static_cast<uint32_t>(id));
        // The reverse table holds the forward pairs, ascending by code point.
        std::set<std::pair<uint32_t, int>> forward, reverse;
        for (int i = 0; i < 128; ++i) {
            // The byte makes each pair unique, so the forward set has 128 members even where code
            // points repeat, and a duplicated reverse pair makes the sets differ.
            forward.insert({table->forward[i], 0x80 + i});
            reverse.insert({table->reverse[i].codePoint, table->reverse[i].byte});
            if (i > 0) {
                EXPECT_LE(table->reverse[i - 1].codePoint, table->reverse[i].codePoint);
            }
        }
        EXPECT_EQ(forward, reverse) << id;
    }
}

}  // namespace

/*
 * Checks how style rules, grouped by kind, are turned into bit words for queries and into a single
 * style. QueryFilter answers with the kinds that have rules, limited by its word, while
 * StyleMappingTable picks a style by kind, zoom and category. In both, bit n of a rule's category
 * mask admits category n.
 */
#include <gtest/gtest.h>

#include "mapdata/QueryFilter.h"

namespace {

StyleRule Rule(int32_t visCat, int32_t categoryMask) {
    StyleRule r;
    r.visCat = visCat;
    r.categoryMask = categoryMask;
    return r;
}

TEST(QueryFilterTest, WithoutRulesTheWordIsTheAnswer) {
    QueryFilter f;
    f.word = 350;  // an overlay layer reads the view scale this way
    EXPECT_EQ(f.CategoryBits(), 350);
    EXPECT_EQ(f.KindBitsForCategory(3), 350);
    EXPECT_EQ(f.KindBitsForCategory(40), 350);
}

TEST(QueryFilterTest, CategoryBitsAreTheKindsThatHaveRules) {
    QueryFilter f;
    f.word = -1;
    f.rules[2].insert(Rule(1, -1));
    f.rules[5];  // a kind with an empty rule set adds nothing
    EXPECT_EQ(f.CategoryBits(), 4);

    f.rules[31].insert(Rule(1, -1));
    f.rules[32].insert(Rule(1, -1));  // beyond the 32 kinds
    f.rules[-1].insert(Rule(1, -1));
    EXPECT_EQ(f.CategoryBits(), static_cast<int32_t>(0x80000004u));

    f.word = 0x0000FFFF;
    // The word limits the result: 0xFFFF drops bit 31 and leaves bit 2, which is 4.
    EXPECT_EQ(f.CategoryBits(), 4);
    f.word = 0;
    EXPECT_EQ(f.CategoryBits(), 0);
}

TEST(QueryFilterTest, KindBitsForCategoryFollowRuleCategoryWords) {
    QueryFilter f;
    f.word = -1;
    f.rules[1].insert(Rule(1, 0b0001));
    f.rules[1].insert(Rule(2, 0b0100));
    f.rules[4].insert(Rule(1, 0b0110));
    f.rules[9].insert(Rule(1, -1));
    // Code 2 tests bit 0b0100, which the second rule of kind 1, the 0b0110 of kind 4 and the full
    // mask of kind 9 contain. Codes outside 0 to 31 give 0 even with a full mask.
    struct Case {
        int32_t code, bits;
    } cases[] = {
        {0, (1 << 1) | (1 << 9)},
        {1, (1 << 4) | (1 << 9)},
        {2, (1 << 1) | (1 << 4) | (1 << 9)},
        {3, 1 << 9},
        {31, 1 << 9},
        {32, 0},
        {-1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(f.KindBitsForCategory(c.code), c.bits) << c.code;
    f.word = 1 << 4;
    EXPECT_EQ(f.KindBitsForCategory(2), 1 << 4);
}

TEST(StyleMappingTableTest, RulesAreKeptOncePerCategoryAndMask) {
    StyleMappingTable t;
    t.AddRule(3, 1, 17, false, false, true, -1);
    t.AddRule(3, 1, 99, true, true, true, -1);  // same category and mask: dropped
    t.AddRule(3, 1, 18, false, false, true, 0x0C);
    t.AddRule(3, 0, 16, false, false, true, 0x0C);
    ASSERT_EQ(t.rules[3].size(), 3u);
    auto it = t.rules[3].begin();
    EXPECT_EQ((it++)->styleId, 16);
    EXPECT_EQ((it++)->styleId, 17);  // mask -1 sorts before 0x0C
    EXPECT_EQ((it++)->styleId, 18);
}

TEST(StyleMappingTableTest, FindStyleTakesTheLastMatchingRule) {
    ZoomRangeMap zooms{{1, {0, 5000}}, {2, {0, 1000}}, {3, {2000, 9000}}};
    StyleMappingTable t;
    // The table holds a pointer, so zooms has to outlive its use.
    t.zoomTable = &zooms;
    t.AddRule(4, 1, 10, false, false, true, -1);
    t.AddRule(4, 2, 20, false, false, true, 0b0100);
    t.AddRule(4, 3, 30, false, false, true, 0b1000);
    t.AddRule(4, 9, 90, false, false, true, -1);  // no zoom definition 9
    // The rules are ordered by visCat and the last one that fits wins. At zoom 500 category 2 fits
    // the first two rules, so 20 wins; 1000 is still inside the second rule's range and 1001 is
    // not, which leaves 10. Style 90 is never the answer, as its rule has no zoom range.
    struct Case {
        int32_t kind, zoom, category, style;
    } cases[] =
        {
            {4, 500, 0, 10},     {4, 500, 2, 20},  {4, 1000, 2, 20}, {4, 1001, 2, 10},
            {4, 3000, 3, 30},    {4, 9500, 3, -1}, {4, 500, 3, 10},  {5, 500, 0, -1},
            {4, 500, 0x102, 20},  // only the low byte of the category counts
            {4, 500, 40, -1},     // categories 32 and above match nothing
        };
    for (const Case& c : cases) {
        EXPECT_EQ(t.FindStyle(c.kind, c.zoom, c.category), c.style)
            << c.kind << " " << c.zoom << " " << c.category;
    }
}

}  // namespace

/*
 * These tests cover the table that maps style ids to a pair of geometry and label style, and the
 * label style's own text handling. Adding stores both halves under one id and refuses an id
 * already present, while looking up an unknown id gives a shared default record instead of an
 * error. Callers hold references into the table, so growth must not move stored styles. Clearing
 * forgets the ids but leaves the table's own name and colours.
 */
#include <gtest/gtest.h>

#include "mapdata/StyleTable.h"

namespace {

TEST(StyleTableTest, FirstDefinitionOfAnIdWins) {
    StyleTable table;
    GeometryStyle g1;
    g1.line.colour = 0x0000FF;
    LabelStyle l1;
    l1.fontSize = 12;
    GeometryStyle g2;
    g2.line.colour = 0x00FF00;
    LabelStyle l2;
    l2.fontSize = 20;

    EXPECT_TRUE(table.AddStyle(5, g1, l1));
    // The refused call must change neither half, so the second pair differs from the first in both
    // geometry and label.
    EXPECT_FALSE(table.AddStyle(5, g2, l2));
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.GetStyle(5), g1);
    EXPECT_EQ(table.GetLabelStyle(5), l1);

    // Later additions leave earlier references valid.
    const GeometryStyle& held = table.GetStyle(5);
    // Ids 6 to 199 add 194 more styles, enough to make a growing container reallocate. One that
    // moved its elements would leave the reference dangling.
    for (int id = 6; id < 200; ++id) table.AddStyle(id, g2, l2);
    EXPECT_EQ(held.line.colour, 0x0000FF);
}

TEST(StyleTableTest, UnknownIdsGiveTheSharedDefaults) {
    StyleTable table;
    GeometryStyle g;
    // A value other than the default, so that handing out the one stored style for an unknown id
    // would be noticed.
    g.regionColour = 0x10;
    table.AddStyle(1, g, LabelStyle{});

    // The ids tried are the two neighbours of the stored id 1, a negative one and both ends of the
    // 32-bit range.
    for (int32_t id : {0, 2, -1, INT32_MIN, INT32_MAX}) {
        const GeometryStyle& gs = table.GetStyle(id);
        const LabelStyle& ls = table.GetLabelStyle(id);
        EXPECT_EQ(gs, GeometryStyle{}) << id;
        EXPECT_EQ(ls.labelField, -1);
        EXPECT_EQ(ls.fontFace[0], '\0');
        EXPECT_EQ(ls.fontSize, 0);
        EXPECT_EQ(ls.spacing, -64);
        EXPECT_FALSE(ls.bold || ls.italic || ls.aliased || ls.rotated);
        EXPECT_EQ(ls.effect, 0);
        EXPECT_EQ(ls.horizontalAnchor, 1);
        EXPECT_EQ(ls.verticalAnchor, 1);
        EXPECT_EQ(ls.horizontalOffset, 0);
        EXPECT_EQ(ls.verticalOffset, 0);
        // One program-wide record, shared by every table.
        EXPECT_EQ(&gs, &StyleTable().GetStyle(id));
        // The temporary table is destroyed at the end of this statement, so the default record has
        // to live outside any single table. Equal addresses prove more than equal contents would.
        EXPECT_EQ(&ls, &StyleTable().GetLabelStyle(id));
    }
}

TEST(StyleTableTest, ClearEmptiesTheStylesButKeepsNameAndColours) {
    StyleTable table;
    table.name = "day";
    table.backColour = 0x00C0C0C0;
    table.AddStyle(1, GeometryStyle{}, LabelStyle{});
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.name, "day");
    EXPECT_EQ(table.backColour, 0x00C0C0C0);
    // The id can be added again because Clear forgot it; without that, the rule that the first
    // definition wins would refuse it.
    EXPECT_TRUE(table.AddStyle(1, GeometryStyle{}, LabelStyle{}));
}

// Each word goes to all three converters, so a word valid for one must give the neutral value in
// the others: effect 0 and anchor 1. Matching is exact and case-sensitive, which is why "halo" and
// "Rectangles" count as unknown.
TEST(LabelStyleTest, StyleFileWords) {
    struct Case {
        const char* word;
        int32_t effect, horizontal, vertical;
    } cases[] = {
        {"Halo", 1, 1, 1},       {"Rectangle", 2, 1, 1}, {"Left", 0, 0, 1}, {"Right", 0, 2, 1},
        {"Top", 0, 1, 0},        {"Bottom", 0, 1, 2},    {"halo", 0, 1, 1}, {"", 0, 1, 1},
        {"Rectangles", 0, 1, 1}, {"Center", 0, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LabelStyle::EffectFromText(c.word), c.effect) << c.word;
        EXPECT_EQ(LabelStyle::HorizontalAnchorFromText(c.word), c.horizontal) << c.word;
        EXPECT_EQ(LabelStyle::VerticalAnchorFromText(c.word), c.vertical) << c.word;
    }
}

TEST(LabelStyleTest, FontFaceIsCutToItsBuffer) {
    LabelStyle s;
    // Of the 100 letters 63 are kept, leaving the last of the 64 bytes for the terminator.
    s.SetFontFace(std::string(100, 'a'));
    EXPECT_EQ(std::string(s.fontFace), std::string(63, 'a'));
    s.SetFontFace("Vera");
    EXPECT_STREQ(s.fontFace, "Vera");
    // "Vera" ends with its terminator at index 4, but index 5 held an 'a' from the longer name. It
    // must be cleared too, which copying just the new text would not do.
    EXPECT_EQ(s.fontFace[5], '\0');
}

}  // namespace

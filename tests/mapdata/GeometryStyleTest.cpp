/*
 * Checks when a drawing style counts as empty, as a whole and for its region part, and which
 * pattern byte a pattern number sets. The emptiness tests start from defaults that draw, then
 * clear both pens to get an empty baseline and change one field at a time, so a failure points to
 * a single field.
 */
#include <gtest/gtest.h>

#include "mapdata/GeometryStyle.h"

namespace {

TEST(GeometryStyleTest, DefaultsDrawAOnePixelLineAndBorder) {
    const GeometryStyle s;
    EXPECT_EQ(s.pointBitmapId, -1);
    EXPECT_EQ(s.line.penWidth, 1);
    EXPECT_EQ(s.line.bitmapId, -1);
    EXPECT_EQ(s.regionBitmapId, -1);
    EXPECT_EQ(s.border.penWidth, 1);
    EXPECT_EQ(s.border.bitmapId, -1);
    // With its one-pixel pens a fresh style still draws something.
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_FALSE(s.IsRegionEmpty());
}

// Starting from the empty style, each field alone makes it drawable.
TEST(GeometryStyleTest, AnyOneDrawnPartMakesTheStyleNonEmpty) {
    GeometryStyle empty;
    // Both pens default to width 1, so they must be zeroed to reach an empty style. The two
    // ASSERTs guard this baseline: without it the cases below could be non-empty before their
    // change and prove nothing.
    empty.line.penWidth = 0;
    empty.border.penWidth = 0;
    ASSERT_TRUE(empty.IsEmpty());
    ASSERT_TRUE(empty.IsRegionEmpty());

    struct Case {
        const char* what;
        void (*change)(GeometryStyle&);
        bool regionEmpty;
    } cases[] = {
        {"point bitmap", [](GeometryStyle& s) { s.pointBitmapId = 0; }, true},
        {"transparency", [](GeometryStyle& s) { s.pointTransparencyColour = 0xFF; }, true},
        {"line pen", [](GeometryStyle& s) { s.line.penWidth = 1; }, true},
        {"region colour", [](GeometryStyle& s) { s.regionColour = 0x00FF00; }, false},
        {"region bitmap", [](GeometryStyle& s) { s.regionBitmapId = 3; }, false},
        {"border pen", [](GeometryStyle& s) { s.border.penWidth = 2; }, false},
    };
    for (const Case& c : cases) {
        // Copying the baseline keeps one case's change from leaking into the next.
        GeometryStyle s = empty;
        c.change(s);
        EXPECT_FALSE(s.IsEmpty()) << c.what;
        EXPECT_EQ(s.IsRegionEmpty(), c.regionEmpty) << c.what;
    }

    // Line colour, bitmap and a negative pen do not draw a line by themselves.
    GeometryStyle s = empty;
    s.line.colour = 0x123456;
    s.line.bitmapId = 7;
    s.line.penWidth = -3;
    EXPECT_TRUE(s.IsEmpty());
}

// Numbers 1 to 5 set one byte each; 0, 6 and -1 lie outside that range and must leave all five at
// 0.
TEST(GeometryStyleTest, PatternSetsOnlyItsOwnByte) {
    struct Case {
        int n;
        uint8_t dots, squares, dashes, arrowheads, stripes;
    } cases[] = {
        {1, 1, 0, 0, 0, 0}, {2, 0, 1, 0, 0, 0}, {3, 0, 0, 1, 0, 0}, {4, 0, 0, 0, 1, 0},
        {5, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LineStyle l;
        l.SetPattern(c.n);
        EXPECT_EQ(l.dots, c.dots) << c.n;
        EXPECT_EQ(l.squares, c.squares) << c.n;
        EXPECT_EQ(l.dashes, c.dashes) << c.n;
        EXPECT_EQ(l.arrowheads, c.arrowheads) << c.n;
        EXPECT_EQ(l.stripes, c.stripes) << c.n;
        EXPECT_EQ(l.directionArrows, 0);
        EXPECT_EQ(l.arrowEnd, 0);
    }
}

}  // namespace

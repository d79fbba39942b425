// The rectangles the layout preview reads from layout texts.

#include <gtest/gtest.h>

#include "tools/LayoutSketch.h"

namespace {

// A plain number is cut at its decimal point, so 12.7 gives 12, while a percentage is rounded:
// 33.33p of 320 is 106.656 and gives 107. An offset after the p is added in pixels, so 100p-40 of
// 480 is 440. Text without digits gives 0, and a blank between digits is skipped.
TEST(LayoutSketch, CoordinatesInEveryForm) {
    const struct {
        const char* field;
        int32_t dimension;
        int32_t pixels;
    } cases[] = {
        {"12", 100, 12},       {"12.7", 100, 12},    {"-5", 100, -5},      {"abc", 100, 0},
        {"", 100, 0},          {"50p", 240, 120},    {"33.33p", 320, 107}, {"33.5p", 200, 67},
        {"100p-40", 480, 440}, {"50p+10", 200, 100}, {"1 2", 100, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " of " + std::to_string(c.dimension));
        EXPECT_EQ(SketchCoordinate(c.field, c.dimension), c.pixels);
    }
}

TEST(LayoutSketch, BlocksAndTheirRectangles) {
    // The text mixes both line endings and holds what must be left out: Short has one field too
    // few, UNKNOWN is no control kind, Indented has a blank before its BEGIN, and Unclosed has no
    // END.
    const std::string text =
        "outside text\r\n"
        "DIALOG Main\r\n"
        "BEGIN\r\n"
        " MAPVIEW MapView,0,0,100p,100p,0,0\r\n"
        " BOX Box,10,20,50p,50p,0,0\r\n"
        " BEGIN\n"
        "  LABELBUTTON Inner,5,5,50p,100p-10,0,0\n"
        "  PAGE Page,0,0,10,10,0,0\n"
        "  BEGIN\n"
        "   LABEL OnPage,0,0,50p,50p,0,0\n"
        "  END\n"
        " END\n"
        " LABEL Short,1,2,3,4,0\n"
        " UNKNOWN Word,1,2,3,4,0,0\n"
        " DLGSWAPPARAMS DlgSwapType,5,5,5,5,0,0,6,7\n"
        "END\n"
        "DIALOG Indented\n"
        " BEGIN\n"
        " LABEL Lost,0,0,1,1,0,0\n"
        "END\n"
        "DIALOG Unclosed\n"
        "BEGIN\n"
        " LABEL Lost,0,0,1,1,0,0\n";
    const std::vector<SketchBlock> blocks = SketchLayout(text, 320, 240);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].dialog, "Main");
    // Percentages are taken of the container's size and positions are added to its corner. Inner
    // lies in Box (10, 20, 160 x 120), so x is 10 + 5, width is half of 160, and height is 120 -
    // 10. DlgSwapType keeps no rectangle although its line gives 5,5,5,5.
    const struct {
        const char* name;
        int32_t depth, x, y, width, height;
    } expected[] = {
        {"MapView", 0, 0, 0, 320, 240},
        {"Box", 0, 10, 20, 160, 120},
        {"Inner", 1, 15, 25, 80, 110},
        {"Page", 1, 10, 20, 10, 10},
        // A page's children are relative to the page's container (the box).
        {"OnPage", 2, 10, 20, 80, 60},
        {"DlgSwapType", 0, 0, 0, 0, 0},
    };
    ASSERT_EQ(blocks[0].controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const SketchControl& c = blocks[0].controls[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.depth, expected[i].depth);
        EXPECT_EQ(c.x, expected[i].x);
        EXPECT_EQ(c.y, expected[i].y);
        EXPECT_EQ(c.width, expected[i].width);
        EXPECT_EQ(c.height, expected[i].height);
    }
    EXPECT_EQ(blocks[0].controls[2].kind, "LABELBUTTON")
        << "BUTTON is tried first but LABELBUTTON does not begin with it";
}

}  // namespace

// Frames (nine-piece borders around a content panel) and the key grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "support/Pixels.h"
#include "ui/Frame.h"
#include "ui/GridPanel.h"
#include "ui/Panel.h"

namespace {

// The true hands the bitmap to the handle, which then owns it. The width is widened to size_t
// before the multiplication.
BitmapHandle FrameSolid(int width, int height, uint32_t colour) {
    auto* b = new Bitmap(width, height);
    std::fill(b->Pixels(), b->Pixels() + size_t(width) * height, colour);
    return BitmapHandle(b, true);
}

TEST(FrameTest, TheContentSitsInsideTheBordersAndTakesEveryLaterChild) {
    Frame frame("", 1, "f");
    // Without images every piece is the 1 x 1 placeholder.
    EXPECT_EQ(frame.Borders().left, 1);
    EXPECT_EQ(frame.Borders().bottom, 1);

    // Sides 8 wide, top and bottom 6 high: left, right 8 x 6; the rest too.
    NinePieceImages pieces;
    // Pieces are numbered row by row from the top left, so 4 is the centre and 6 the bottom left
    // corner.
    for (size_t i = 0; i < 9; ++i)
        pieces[i] = FrameSolid(8, 6, i == 4 ? Rgba(0, 0, 255) : Rgba(0, 0, 0));
    frame.SetImages(pieces);
    frame.SetRect({0, 0, 100, 50});
    // The same panel is kept for the life of the frame; SetRect only moves and resizes it, so the
    // pointer stays good for the checks further down.
    const Panel* content = frame.Content();
    EXPECT_EQ(content->X(), 8);
    EXPECT_EQ(content->Y(), 6);
    // 100 less two sides of 8 leaves 84, and 50 less two borders of 6 leaves 38.
    EXPECT_EQ(content->Width(), 84);
    EXPECT_EQ(content->Height(), 38);
    // The bottom row starts at 50 - 6 = 44.
    EXPECT_EQ(frame.PieceRects()[6].y, 44);
    EXPECT_EQ(frame.PieceRects()[6].x, 0);

    auto* child = new Panel("", 2, "child");
    // The frame passes the child on to its content panel, so the parent is the panel and not the
    // frame, yet a search from the frame still finds it by name.
    frame.AddChild(child);
    EXPECT_EQ(child->Parent(), content);
    EXPECT_EQ(frame.FindChild("child"), child);

    frame.SetAutoSize(false);
    EXPECT_EQ(frame.GetSize(), (UiSize{100, 50}));

    // Without the inset the content runs the full height from 0 to 30, but the side borders still
    // take 8 each, so the width is 60 - 16 = 44.
    frame.SetInset(false);
    frame.SetRect({0, 0, 60, 30});
    EXPECT_EQ(content->X(), 8);
    EXPECT_EQ(content->Y(), 0);
    EXPECT_EQ(content->Width(), 60 - 16);
    EXPECT_EQ(content->Height(), 30);
}

TEST(FrameTest, EdgesAndCentreRepeatTheirPiecesAndCornersStayUnscaled) {
    Frame frame("", 1, "f");
    NinePieceImages pieces;
    const uint32_t corner = Rgba(255, 0, 0);
    const uint32_t edge = Rgba(0, 255, 0);
    const uint32_t centre = Rgba(0, 0, 255);
    for (size_t i = 0; i < 9; ++i) {
        const bool isCorner = i == 0 || i == 2 || i == 6 || i == 8;
        pieces[i] = FrameSolid(4, 4, isCorner ? corner : i == 4 ? centre : edge);
    }
    frame.SetImages(pieces);
    // The frame covers columns 2 to 21 and rows 2 to 13. With 4 x 4 pieces the corners end at
    // column 5 and row 5, so the probes at 12 and 8 fall on repeated pieces, while column 22 and
    // row 14 are the first ones outside.
    frame.SetRect({2, 2, 20, 12});
    Bitmap screen(30, 20);
    std::fill(screen.Pixels(), screen.Pixels() + 600, Rgba(0, 0, 0));
    frame.Paint(screen, {0, 0, 30, 20});
    const auto at = [&](int x, int y) { return screen.Pixels()[y * 30 + x]; };
    EXPECT_EQ(at(2, 2), corner);
    EXPECT_EQ(at(21, 13), corner);
    EXPECT_EQ(at(12, 2), edge);
    EXPECT_EQ(at(2, 8), edge);
    EXPECT_EQ(at(12, 8), centre);
    EXPECT_EQ(at(22, 8), Rgba(0, 0, 0)) << "nothing beyond the frame";
    EXPECT_EQ(at(12, 14), Rgba(0, 0, 0));
}

// Three columns, two rows of 40 x 30 cells; row 1 shifted by half a cell.
TEST(GridPanelTest, CellsFillInRowOrderAndRowsShiftOnResize) {
    GridPanel grid("", 1, "keys");
    grid.SetCellSize(40, 30);
    grid.SetGrid(3, 2);
    grid.SetGrid(0, 5);  // ignored
    grid.SetRowOffset(1, 50);
    std::vector<Panel*> keys;
    // The letter is the first constructor argument and the name stays empty, so FindCell matches
    // the letter. Seven keys are made for six cells; the last one is for the full grid.
    for (int i = 0; i < 7; ++i) keys.push_back(new Panel(std::string(1, char('a' + i)), i, ""));
    for (int i = 0; i < 6; ++i) grid.AppendCell(keys[size_t(i)]);
    // Index 4 is row 1, column 1. Appending places it at the plain 40; the row offset takes effect
    // only with SetRect below.
    EXPECT_EQ(keys[4]->X(), 40);
    EXPECT_EQ(keys[4]->Y(), 30);
    grid.AppendCell(keys[6]);  // full: nothing
    EXPECT_EQ(keys[6]->Parent(), nullptr);
    EXPECT_EQ(grid.GetCells().size(), 6u);

    grid.SetRect({0, 0, 140, 60});
    // Column 1 starts at 40 and the offset of 50 adds half a cell, 20, which gives 60. Row 0 has
    // no offset and stays at 0.
    EXPECT_EQ(keys[4]->X(), 60);
    EXPECT_EQ(keys[0]->X(), 0);
    EXPECT_EQ(grid.FindCell("e"), keys[4]);
    EXPECT_EQ(grid.FindCell("z"), nullptr);

    // Setting a taken cell hands its element back to the caller.
    grid.SetCell(keys[6], 1, 0);
    const auto& children = grid.Children();
    // The displaced key must leave the child list as well as the cell array, because the test
    // deletes it right after.
    EXPECT_EQ(std::count(children.begin(), children.end(), keys[1]), 0);
    EXPECT_EQ(grid.FindCell("b"), nullptr);
    EXPECT_EQ(grid.GetCells()[1], keys[6]);
    delete keys[1];
    grid.RemoveCell(keys[6]);
    // Removing a cell leaves a null slot and closes no gap, so later code that walks the cells has
    // to accept null entries.
    EXPECT_EQ(grid.GetCells()[1], nullptr);
    delete keys[6];
    grid.SetRect({0, 0, 150, 60});  // reaches no deleted cell
    grid.CancelPress();
}

}  // namespace

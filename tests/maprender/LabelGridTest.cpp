/*
 * Checks the occupancy grid that keeps labels from overlapping. Quads given in pixels are turned
 * into ranges of taken cells, and Picture turns the grid into text rows that can be compared at a
 * glance. Fills depend on what earlier fills left behind, so the tests clear the grid wherever a
 * case must start empty. Strict fills, keep-going fills and undo are compared on the same starting
 * picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "maprender/LabelGrid.h"

namespace {

// The grid as rows of '.' (free) and '#' (taken).
std::vector<std::string> Picture(const LabelGrid& grid) {
    std::vector<std::string> rows;
    // Rows form the outer loop, so index r of the result is cell row r, counted from the top.
    for (int32_t r = 0; r < grid.Rows(); ++r) {
        std::string row;
        for (int32_t c = 0; c < grid.Columns(); ++c) row += grid.IsTaken(c, r) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// An axis-aligned rectangle of pixels as a closed quad, clockwise on the
// screen or the other way round.
struct Quad {
    // The fifth point repeats the first to close the outline. Fill also takes open outlines of
    // four corners, as the diamond below shows.
    LabelPoint p[5];
};
Quad Rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool clockwise = true) {
    if (clockwise) return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}};
    return {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}};
}

// 10 x 6 cells of 4 x 4 pixels.
class LabelGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid_.Resize(40, 24, 4, 4);
        grid_.Clear();
    }
    LabelGrid grid_;
};

TEST_F(LabelGridTest, FillsCoverTheCellsOfTheQuadInEitherWinding) {
    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "anticlockwise");
        // Without this the second winding would collide with the cells taken by the first, and the
        // strict fill would fail.
        grid_.Clear();
        // Both edges count: pixels 5 to 18 divided by 4 give columns 1 to 4, and pixels 4 to 13
        // give rows 1 to 3.
        EXPECT_TRUE(grid_.Fill(Rectangle(5, 4, 18, 13, clockwise).p, LabelGrid::Mode::kStrict));
        EXPECT_FALSE(grid_.WasAborted());
        EXPECT_EQ(Picture(grid_), (std::vector<std::string>{
                                      "..........",
                                      ".####.....",
                                      ".####.....",
                                      ".####.....",
                                      "..........",
                                      "..........",
                                  }));
    }
    // A diamond: each row from its smallest to its largest column.
    grid_.Clear();
    // The corners fall in cells (5, 0), (9, 2), (5, 4) and (1, 2). Row 1 spans columns 3 to 7,
    // halfway between the corner cells above and below it.
    const LabelPoint diamond[] = {{20, 0}, {36, 8}, {20, 16}, {4, 8}};
    EXPECT_TRUE(grid_.Fill(diamond, LabelGrid::Mode::kStrict));
    EXPECT_EQ(Picture(grid_), (std::vector<std::string>{
                                  ".....#....",
                                  "...#####..",
                                  ".#########",
                                  "...#####..",
                                  ".....#....",
                                  "..........",
                              }));
}

TEST_F(LabelGridTest, ASingleRowQuadFillsFromItsSmallestToItsLargestColumn) {
    // The pixel rows 12 to 15 share cell row 3, so no edge crosses a row. The unsorted x values
    // give columns 7, 2, 3 and 5, hence a run from 2 to 7.
    const LabelPoint flat[] = {{30, 13}, {9, 12}, {14, 15}, {22, 14}};
    EXPECT_TRUE(grid_.Fill(flat, LabelGrid::Mode::kStrict));
    EXPECT_EQ(Picture(grid_)[3], "..######..");
    EXPECT_EQ(Picture(grid_)[2], "..........");
}

TEST_F(LabelGridTest, StrictCollisionsChangeNothingAndKeepGoingTakesEveryFreeCell) {
    ASSERT_TRUE(grid_.Fill(Rectangle(12, 8, 15, 11).p, LabelGrid::Mode::kStrict));  // cell (3, 2)
    const std::vector<std::string> one = Picture(grid_);

    EXPECT_FALSE(grid_.Fill(Rectangle(4, 4, 19, 11).p, LabelGrid::Mode::kStrict));
    EXPECT_TRUE(grid_.WasAborted());
    EXPECT_EQ(Picture(grid_), one);

    // The return value still reports the collision at cell (3, 2), but the fill is not aborted and
    // takes the other seven cells of its 4 x 2 block.
    EXPECT_FALSE(grid_.Fill(Rectangle(4, 4, 19, 11).p, LabelGrid::Mode::kKeepGoing));
    EXPECT_FALSE(grid_.WasAborted());
    EXPECT_EQ(Picture(grid_), (std::vector<std::string>{
                                  "..........",
                                  ".####.....",
                                  ".####.....",
                                  "..........",
                                  "..........",
                                  "..........",
                              }));
    // Taking back the keep-going fill frees its own cells only.
    grid_.UndoLast();
    EXPECT_EQ(Picture(grid_), one);
}

TEST_F(LabelGridTest, QuadsOffTheGridAreCutOrRefused) {
    struct Case {
        const char* name;
        Quad quad;
        bool fits;
        int32_t cellsTaken;
    } cases[] = {
        {"crossing the top and left edges", Rectangle(-10, -10, 5, 5), true, 4},
        {"crossing the bottom and right edges", Rectangle(32, 16, 60, 40), true, 4},
        // Cells are found by division toward zero: pixel row -1 lies in
        // cell row 0, pixel row -4 in cell row -1.
        {"reaching pixel row -1", Rectangle(0, -3, 3, 3), true, 1},
        {"one row above the grid", Rectangle(0, -7, 20, -4), false, 0},
        {"two rows above the grid", Rectangle(0, -12, 20, -5), false, 0},
        {"one row below the grid", Rectangle(0, 24, 20, 27), false, 0},
        {"all rows below the grid", Rectangle(0, 30, 20, 50), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid_.Clear();
        // The grid was just cleared, so false cannot mean a collision here; it means that no row
        // of the quad lies on the grid.
        EXPECT_EQ(grid_.Fill(c.quad.p, LabelGrid::Mode::kKeepGoing), c.fits);
        int32_t taken = 0;
        for (const std::string& row : Picture(grid_))
            taken += std::count(row.begin(), row.end(), '#');
        EXPECT_EQ(taken, c.cellsTaken);
    }
}

TEST_F(LabelGridTest, ResizingToTheSameValuesKeepsTheCells) {
    ASSERT_TRUE(grid_.Fill(Rectangle(0, 0, 3, 3).p, LabelGrid::Mode::kStrict));
    grid_.Resize(40, 24, 4, 4);
    EXPECT_TRUE(grid_.IsTaken(0, 0));
    // One more pixel needs an eleventh, partly used column, since 41 / 4 is rounded up. The
    // changed size also empties the cells.
    grid_.Resize(41, 24, 4, 4);
    EXPECT_EQ(grid_.Columns(), 11);
    EXPECT_EQ(grid_.Rows(), 6);
    EXPECT_FALSE(grid_.IsTaken(0, 0));
    // A candidate's box is tested through its quad, grown on request.
    LabelCandidate c;
    c.textWidth = 8;
    c.textHeight = 4;
    c.x = 20;
    c.y = 12;
    grid_.Clear();
    EXPECT_TRUE(grid_.TestAndMark(c, LabelGrid::Mode::kStrict, false));
    // Fails because the first call already took these cells, yet the grown quad is still written
    // to the candidate. Its corner (13, 7) matches a box centred on (20, 12) with 3 pixels added:
    // 20 - 4 - 3 and 12 - 2 - 3.
    EXPECT_FALSE(grid_.TestAndMark(c, LabelGrid::Mode::kStrict, true));
    EXPECT_EQ(c.quad[0], (LabelPoint{13, 7}));
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "ui/DiagramAxes.h"

namespace {

constexpr uint32_t kDiagramAxesRed = 0xFF0000FFu;
constexpr uint32_t kDiagramAxesBlue = 0xFFFF0000u;
constexpr uint32_t kDiagramAxesGreen = 0xFF00FF00u;
constexpr uint32_t kGrey = 0xFF808080u;

std::unique_ptr<Bitmap> Filled(int32_t w, int32_t h, uint32_t colour) {
    auto b = std::make_unique<Bitmap>(w, h);
    for (int32_t i = 0; i < w * h; ++i) b->Pixels()[i] = colour;
    return b;
}

// A 6 x 6 tile, transparent but for a stroke through column (or row) 3.
std::unique_ptr<Bitmap> Tile(bool vertical, uint32_t colour) {
    auto b = Filled(6, 6, 0);
    for (int32_t i = 0; i < 6; ++i) b->Pixels()[vertical ? i * 6 + 3 : 3 * 6 + i] = colour;
    return b;
}

class DiagramAxesTest : public testing::Test {
protected:
    DiagramAxesTest() {
        axes_.valueArrow = Filled(20, 20, kDiagramAxesRed);
        axes_.timeArrow = Filled(20, 20, kDiagramAxesBlue);
        axes_.verticalTile = Tile(true, kDiagramAxesGreen);
        axes_.horizontalTile = Tile(false, kGrey);
        axes_.plot = std::make_unique<Surface>(100, 60);
    }

    // Pixels of the colour (red, green, blue compared) in the target.
    static std::set<std::pair<int, int>> PixelsOf(const Bitmap& b, uint32_t colour) {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                if ((b.Pixels()[y * b.width + x] & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                    out.emplace(x, y);
        return out;
    }

    static std::set<std::pair<int, int>> Box(int x0, int y0, int x1, int y1) {
        std::set<std::pair<int, int>> out;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) out.emplace(x, y);
        return out;
    }

    DiagramAxes axes_;
};

TEST_F(DiagramAxesTest, AxesFrameThePlotArea) {
    Bitmap target(200, 120);
    for (int i = 0; i < 200 * 120; ++i) target.Pixels()[i] = 0xFF000000u;
    const UiPoint origin{5, 7};
    axes_.DrawAxisArrows(target, origin);
    axes_.DrawAxisLines(target, origin);

    // Value arrowhead at (ox + 20, oy); time arrowhead at (ox + Pw + 30,
    // oy + Ph + 10), its middle row level with the plot's bottom edge
    // (oy + 20 + Ph).
    EXPECT_EQ(PixelsOf(target, kDiagramAxesRed), Box(25, 7, 44, 26));
    EXPECT_EQ(PixelsOf(target, kDiagramAxesBlue), Box(135, 77, 154, 96));
    // Vertical axis centred on the plot's left edge (ox + 30), from below the
    // arrowhead to 10 rows under the plot, except where the horizontal axis
    // crosses it.
    std::set<std::pair<int, int>> vertical = Box(35, 27, 35, 96);
    vertical.erase({35, 84});
    EXPECT_EQ(PixelsOf(target, kDiagramAxesGreen), vertical);
    // Horizontal axis: rows oy + Ah + Ph - 6 .. oy + Ah + Ph - 1, stroke in
    // its fourth row, from the control's left edge to the time arrowhead.
    EXPECT_EQ(PixelsOf(target, kGrey), Box(5, 84, 134, 84));
}

TEST_F(DiagramAxesTest, DrawingNearTheEdgeIsClipped) {
    Bitmap target(60, 40);
    for (int i = 0; i < 60 * 40; ++i) target.Pixels()[i] = 0xFF000000u;
    axes_.DrawAxisArrows(target, UiPoint{25, 10});
    axes_.DrawAxisLines(target, UiPoint{25, 10});
    EXPECT_EQ(PixelsOf(target, kDiagramAxesRed), Box(45, 10, 59, 29));
    EXPECT_EQ(PixelsOf(target, kDiagramAxesGreen), Box(55, 30, 55, 39));
    EXPECT_TRUE(PixelsOf(target, kDiagramAxesBlue).empty());
}

TEST_F(DiagramAxesTest, PressStartsAndReleaseEndsADrag) {
    EXPECT_EQ(axes_.dragAnchor, 0);
    EXPECT_EQ(axes_.OnPointerDown(1, 15, 40), 0);
    EXPECT_EQ(axes_.dragAnchor, 15);
    EXPECT_EQ(axes_.OnPointerDown(1, 70, 3), 0);
    EXPECT_EQ(axes_.dragAnchor, 70);
    EXPECT_EQ(axes_.OnPointerUp(1, 90, 3), 0);
    EXPECT_EQ(axes_.dragAnchor, 0);
    // A press at x = 0 is indistinguishable from no drag.
    axes_.OnPointerDown(1, 0, 10);
    EXPECT_EQ(axes_.dragAnchor, 0);
}

TEST_F(DiagramAxesTest, UnitSettersChangeOnlyTheirCaption) {
    axes_.SetXUnit("t");
    axes_.SetYUnit("m");
    axes_.SetYUnit("km/h");
    EXPECT_EQ(axes_.valueUnitLabel.Text(), "km/h");
    EXPECT_EQ(axes_.timeUnitLabel.Text(), "t");
}

}  // namespace

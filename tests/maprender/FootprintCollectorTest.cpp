/*
 * Checks how a ground footprint of four corners becomes rectangles that pick objects by bounds and
 * kind. SetFootprint supplies the corners and a bit mask of kinds, Accept tests a single box
 * against them, and Add records the id of a box that passes. Hits last only until the next
 * SetFootprint.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mapdata/Rect.h"
#include "maprender/FootprintCollector.h"

namespace {

Rect Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return Rect{x0, y0, x1, y1}; }

TEST(FootprintCollectorTest, AxisAlignedQuadIsOneRectangle) {
    FootprintCollector c;
    c.SetFootprint({{200, 100}, {200, 0}, {0, 0}, {0, 100}}, 1);
    ASSERT_EQ(c.Rectangles().size(), 1u);
    const Rect& r = c.Rectangles()[0];
    EXPECT_EQ((std::vector<int32_t>{r.x0, r.y0, r.x1, r.y1}),
              (std::vector<int32_t>{0, 0, 200, 100}));
}

TEST(FootprintCollectorTest, TrapezoidCellsCoverItAndNothingFarOutside) {
    FootprintCollector c;
    // Narrow near side at y = 0, wide far side at y = 1000, as under a tilted camera.
    c.SetFootprint({{-100, 0}, {100, 0}, {400, 1000}, {-400, 1000}}, 1);
    // Sixteen fits a 4 by 4 split: at y = 250 the half width is 100 + 300 * 250 / 1000 = 175, the
    // left edge the cases below probe.
    ASSERT_EQ(c.Rectangles().size(), 16u);
    for (int32_t y = 0; y <= 1000; y += 50) {
        const int32_t half = 100 + 300 * y / 1000;
        for (int32_t x = -half; x <= half; x += 25) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // A box of zero size must still be accepted, even on the slanted sides, so edges count
            // as inside.
            const Rect point = Box(x, y, x, y);
            EXPECT_TRUE(c.Accept(&point, 0));
        }
    }
    struct Case {
        const char* name;
        Rect bounds;
        bool accepted;
    } cases[] = {
        {"in the bounding box, beside the narrow end", Box(-390, 10, -380, 20), false},
        {"touching the first cell's left edge", Box(-200, 0, -175, 5), true},
        {"one unit short of it", Box(-200, 0, -176, 5), false},
        {"past the far side", Box(0, 1001, 10, 1100), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(c.Accept(&k.bounds, 0), k.accepted);
    }
}

TEST(FootprintCollectorTest, NewFootprintReplacesKindsAndDropsHits) {
    FootprintCollector c;
    const Rect inside = Box(10, 10, 20, 20), outside = Box(500, 500, 600, 600);
    EXPECT_EQ(c.Add(&inside, 1, 1), 0);
    EXPECT_EQ(c.Count(), 0);  // no footprint, no kinds yet
    // Kind k is asked for by bit k, so this mask admits kind 3 alone.
    c.SetFootprint({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 1 << 3);
    c.Add(&inside, 1, 3);
    c.Add(&inside, 2, 4);   // kind not asked for
    c.Add(&outside, 3, 3);  // outside the footprint
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c.IdAt(0), 1);
    // The corners are unchanged, so the call itself must drop the earlier hit.
    c.SetFootprint({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 1 << 4);
    EXPECT_EQ(c.Count(), 0);
    c.Add(&inside, 2, 4);
    EXPECT_EQ(c.Count(), 1);
}

}  // namespace

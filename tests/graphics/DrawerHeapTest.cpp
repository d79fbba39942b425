// Drawing a frame a second time asks the heap for nothing: clipped rings come
// from the scratch pools, and the edge pool, active list and crossing nodes
// are kept between fills.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/Drawer2D.h"
#include "graphics/DrawerAADepth.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScratchArena.h"
#include "support/HeapCounter.h"

using heap_counter::allocations;
using heap_counter::counting;

namespace {

void DrawFrame(Drawer2D& drawer, const Lists& rings, const Lists& lines) {
    drawer.Clear(0);
    FillStyle style;
    style.fillColour = 0xFF00FF00;
    style.border.colour = 0xFF000000;
    drawer.FillPolygon(rings.Set(), style, 0, nullptr);
    Pen pen;
    pen.colour = 0xFF0000FF;
    pen.outlineColour = 0xFF000000;
    for (int32_t width : {1, 2, 5, 9}) {
        pen.width = width;
        drawer.DrawPolyline(lines.List(0), pen, 0, nullptr);
    }
    drawer.Rasterizer().FillPolygons(rings.Set(), style);
    ResetScratchPools();
}

TEST(DrawerHeapTest, SecondFrameAllocatesNothing) {
    RasterCanvas canvas(300, 200);
    Drawer2D drawer;
    drawer.AttachSurface(&canvas.target);
    // A star of many crossings per row, cut by the border, with a hole.
    std::vector<int32_t> star;
    for (int k = 0; k <= 40; ++k) {
        star.push_back(150 + ((k % 2) ? 40 : 190) * ((k * 37) % 100 - 50) / 50);
        star.push_back(100 + ((k % 2) ? 30 : 150) * ((k * 61) % 100 - 50) / 50);
    }
    star.push_back(star[0]);
    star.push_back(star[1]);
    const Lists rings({star, {140, 90, 160, 90, 160, 110, 140, 110, 140, 90}});
    const Lists lines({{-20, 10, 280, 40, 120, 190, 320, 150}});
    DrawFrame(drawer, rings, lines);
    const std::vector<uint32_t> first = canvas.pixels;
    allocations = 0;
    counting = true;
    DrawFrame(drawer, rings, lines);
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(canvas.pixels, first);
    EXPECT_GT(drawer.Rasterizer().CrossingBlockCount(), 0);
}

TEST(DrawerHeapTest, AntiAliasedDrawersAskNothingOnTheSecondFrame) {
    RasterCanvas canvas(300, 200);
    RasterTarget depth = canvas.target;
    depth.pixels = canvas.depth.data();
    DrawerAA aa;
    DrawerAADepth aaDepth;
    aa.AttachSurface(&canvas.target);
    aaDepth.AttachSurface(&canvas.target);
    aaDepth.SetDepthSurface(&depth);
    const Lists rings({{-30, 20, 250, 10, 320, 180, 40, 150, 150, 90, -30, 20},
                       {100, 40, 180, 40, 180, 80, 100, 80, 100, 40}});
    const Lists lines({{-20, 10, 280, 40, 120, 190, 320, 150}});
    Pen pen;
    pen.colour = 0xFF0000FF;
    pen.outlineColour = 0xFF000000;
    FillStyle style;
    style.fillColour = 0xFF00FF00;
    style.border.width = 1;
    auto frame = [&](DrawerAA& d) {
        d.Clear(0);
        d.ClearDepth();
        d.FillPolygon(rings.Set(), style, 0, nullptr);
        for (int32_t width : {1, 6}) {
            pen.width = width;
            d.DrawPolyline(lines.List(0), pen, 0, nullptr);
        }
        ResetScratchPools();
    };
    for (DrawerAA* d : {&aa, static_cast<DrawerAA*>(&aaDepth)}) {
        frame(*d);
        const std::vector<uint32_t> first = canvas.pixels;
        allocations = 0;
        counting = true;
        frame(*d);
        counting = false;
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(canvas.pixels, first);
    }
}

}  // namespace

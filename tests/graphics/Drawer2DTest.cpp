/*
 * Draws with Drawer2D into small in-memory canvases and reads single pixels back to check shape,
 * colour and extent. The fixture gives each test a fresh 40 x 30 canvas already attached to the
 * drawer, and a pixel nothing has touched reads as 0. Body, outline and white are distinct opaque
 * colours, so a pixel's value tells which part of a shape wrote it. One test swaps in a subclass
 * that makes depth clears countable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/Drawer2D.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScratchArena.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBody = 0xFF0000FF;
constexpr uint32_t kOutline = 0xFF00FF00;

// A Drawer2D whose depth clear is visible: it fills the depth target.
class ClearingDrawer : public Drawer2D {
public:
    void ClearDepth() override {
        ++clears;
        RasterTarget* depth = DepthTarget();
        std::fill(depth->pixels, depth->pixels + depth->width * depth->height, 0xFFFFFFFFu);
    }
    int clears = 0;
};

class Drawer2DTest : public testing::Test {
protected:
    Drawer2DTest() : canvas(40, 30) { drawer.AttachSurface(&canvas.target); }
    // Runs while the canvas and drawer are still alive; the scratch pools are shared beyond the
    // fixture, so they are reset between tests.
    void TearDown() override { ResetScratchPools(); }

    RasterCanvas canvas;
    Drawer2D drawer;
};

TEST_F(Drawer2DTest, StripsSegmentsLessEqualFillsAndDepthClearsLeaveTheTargetUnchanged) {
    // The largest value is 1199 * 7919 = 9494881, below 0x1000000, so each pixel is different and
    // has a zero top byte. An opaque colour written anywhere must therefore change the picture.
    for (size_t i = 0; i < canvas.pixels.size(); ++i)
        canvas.pixels[i] = static_cast<uint32_t>(i * 7919);
    const std::vector<uint32_t> before = canvas.pixels;
    Lists ring({{1, 1, 30, 2, 20, 25, 1, 1}});
    const int32_t halfWidths[3] = {3, 3, 3};
    Pen pen;
    pen.width = 5;
    pen.colour = kBody;
    FillStyle style;
    style.fillColour = kBody;
    drawer.DrawLineStrip(ring.List(0), LineWidths{3, halfWidths}, pen);
    drawer.DrawSegment(0, 0, 39, 29, pen);
    drawer.FillPolygonLessEqual(ring.Set(), style);
    drawer.ClearDepth();
    EXPECT_EQ(canvas.pixels, before);
}

TEST_F(Drawer2DTest, DepthSurfaceIsClearedOnlyWhenItChanges) {
    ClearingDrawer d;
    RasterCanvas depthA(4, 4, 7), depthB(4, 4, 7);
    d.SetDepthSurface(&depthA.target);
    EXPECT_EQ(d.clears, 1);
    // Undoes the first clear, so a repeated one would show in the pixels as well as in the count.
    depthA.pixels.assign(16, 7);
    d.SetDepthSurface(&depthA.target);
    EXPECT_EQ(d.clears, 1);
    EXPECT_EQ(depthA.pixels, std::vector<uint32_t>(16, 7));
    d.SetDepthSurface(&depthB.target);
    EXPECT_EQ(d.clears, 2);
    EXPECT_EQ(depthB.pixels, std::vector<uint32_t>(16, 0xFFFFFFFFu));
}

TEST_F(Drawer2DTest, CircleIsCentredOnItsPoint) {
    drawer.DrawCircle(10, 20, 5, &kWhite);
    // The bounds start inverted and outside the canvas, so the first white pixel replaces them;
    // with no hit the extent checks fail.
    int32_t minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            if (canvas.At(x, y) != kWhite) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            // Symmetric about the centre.
            EXPECT_EQ(canvas.At(20 - x, 40 - y), kWhite) << x << "," << y;
        }
    }
    EXPECT_EQ(minX, 5);
    EXPECT_EQ(maxX, 15);
    EXPECT_EQ(minY, 15);
    EXPECT_EQ(maxY, 25);
    EXPECT_EQ(canvas.At(10, 20), 0u);
}

TEST_F(Drawer2DTest, PolylinesAreThickWithTheOutlineColourFromWidthThree) {
    Lists line({{10, 10, 20, 10}});
    Pen pen;
    pen.colour = kBody;
    pen.outlineColour = kOutline;
    pen.width = 4;
    drawer.DrawPolyline(line.List(0), pen, 0, nullptr);
    // The band reaches three rows either side of row 10, while the disc at the start reaches only
    // two columns left, to column 8.
    EXPECT_EQ(canvas.At(15, 7), kOutline);
    EXPECT_EQ(canvas.At(15, 10), kBody);
    EXPECT_EQ(canvas.At(15, 13), kOutline);
    EXPECT_EQ(canvas.At(15, 14), 0u);
    EXPECT_EQ(canvas.At(7, 10), 0u);  // the join disc has radius 2
    EXPECT_EQ(canvas.At(8, 10), kOutline);

    RasterCanvas thin(40, 30);
    Drawer2D d;
    d.AttachSurface(&thin.target);
    // The outline colour stays set in the pen, so finding none of it shows that width 2 ignores
    // it.
    pen.width = 2;
    d.DrawPolyline(line.List(0), pen, 0, nullptr);
    EXPECT_EQ(std::count(thin.pixels.begin(), thin.pixels.end(), kOutline), 0);
    EXPECT_EQ(thin.At(15, 8), kBody);
}

TEST_F(Drawer2DTest, FillsRectanglesImagesAndClip) {
    Lists box({{2, 2, 8, 2, 8, 6, 2, 6, 2, 2}});
    FillStyle style;
    style.fillColour = kBody;
    style.border.colour = kOutline;
    EXPECT_TRUE(drawer.FillPolygon(box.Set(), style, 0, nullptr));
    EXPECT_EQ(canvas.At(5, 4), kBody);
    EXPECT_EQ(canvas.At(2, 4), kOutline);

    // Same style as the polygon, yet the rim pixels at 5 - 2 = 3 and 20 + 2 = 22 take the fill
    // colour: the disc gets no border.
    drawer.FillCircle(20, 5, 2, style);
    EXPECT_EQ(canvas.At(20, 3), kBody);
    EXPECT_EQ(canvas.At(22, 5), kBody);
    EXPECT_EQ(canvas.At(20, 2), 0u);

    drawer.FillRect(30, 2, 32, 3, &kWhite);
    drawer.DrawRect(30, 10, 34, 14, &kOutline);
    EXPECT_EQ(canvas.At(32, 3), kWhite);
    EXPECT_EQ(canvas.At(34, 12), kOutline);
    EXPECT_EQ(canvas.At(32, 12), 0u);

    // Untouched pixels were 0 until now; a white ground lets the disc's 0 stand out.
    drawer.Clear(kWhite);
    drawer.DrawBitmap(10, 20, nullptr);
    EXPECT_EQ(canvas.At(10, 17), 0u);  // black disc of radius 3
    EXPECT_EQ(canvas.At(10, 16), kWhite);

    drawer.ResetClip();
    EXPECT_EQ(drawer.Clip().xMax, 39);
    EXPECT_EQ(drawer.Clip().yMax, 29);
    // Four different values, so a swapped pair in the order xMin, yMin, xMax, yMax would be
    // caught.
    drawer.SetClip(1, 2, 3, 4);
    EXPECT_EQ(drawer.Clip().xMin, 1);
    EXPECT_EQ(drawer.Clip().xMax, 3);
    EXPECT_EQ(drawer.Clip().yMin, 2);
    EXPECT_EQ(drawer.Clip().yMax, 4);
}

}  // namespace

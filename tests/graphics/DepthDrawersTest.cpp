/*
 * Draws small shapes through DrawerAADepth and Drawer2DDepth and reads single pixels back to pin
 * how depth decides what stays visible. A drawer is given a colour surface and a depth surface,
 * fills and strokes then carry a depth, and a smaller number lies nearer. Beside the depths,
 * DrawerAADepth keeps a 16-bit stamp per pixel naming the primitive that last painted it, which
 * lets a border cover its own fill. A test that draws a second picture on the same canvas has to
 * wipe the first one, or old depths decide the new result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/Drawer2DDepth.h"
#include "graphics/DrawerAADepth.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScratchArena.h"

namespace {

// The colours only need to differ, so that a pixel tells which call painted it. Several tests use
// kNear and kFar at equal depths or for stripes, where the names say nothing about distance.
constexpr uint32_t kDepthPaper = 0xFF000000;
constexpr uint32_t kNear = 0xFF0000FF;
constexpr uint32_t kFar = 0xFF00FF00;
constexpr uint32_t kEdge = 0xFFFF0000;
constexpr uint32_t kDepthWhite = 0xFFFFFFFF;

// A border of 0 stands for the fill colour. The border always gets a depth 128 behind its fill, so
// a fill at 5 has its border at 133, and the border test depends on that gap.
FillStyle MakeFill(uint32_t fill, uint32_t depth, uint32_t border = 0, int32_t borderWidth = 0) {
    FillStyle style;
    style.fillColour = fill;
    style.depth = depth;
    style.border.colour = border == 0 ? fill : border;
    style.border.depth = depth + 128;
    style.border.width = borderWidth;
    return style;
}

Pen MakePen(int32_t width, uint32_t colour, uint32_t depth, uint32_t outline = kEdge) {
    Pen pen;
    pen.width = width;
    pen.colour = colour;
    pen.outlineColour = outline;
    pen.depth = depth;
    return pen;
}

// A canvas with its depth buffer attached as the drawer's depth target.
struct DepthCanvas {
    // The depth target points into the canvas's own vector, so it is valid only while this object
    // lives and that vector is not resized. The stride is in bytes, four per depth value: 160 for
    // a width of 40.
    DepthCanvas(int32_t width, int32_t height) : canvas(width, height, kDepthPaper) {
        depth.width = width;
        depth.height = height;
        depth.stride = width * 4;
        depth.pixels = canvas.depth.data();
    }
    RasterCanvas canvas;
    RasterTarget depth;
};

class DrawerAADepthTest : public testing::Test {
protected:
    DrawerAADepthTest() : c(40, 30) {
        drawer.AttachSurface(&c.canvas.target);
        drawer.SetDepthSurface(&c.depth);
        drawer.Clear(kDepthPaper);
    }
    // Keeps scratch memory from carrying over between tests. The tests without a fixture call it
    // themselves at the end of each case.
    void TearDown() override { ResetScratchPools(); }
    uint32_t At(int32_t x, int32_t y) const { return c.canvas.At(x, y); }

    // Declared before the drawer, so it is destroyed after it: the drawer has been handed pointers
    // to the surfaces in here.
    DepthCanvas c;
    DrawerAADepth drawer;
};

// Pixel (20,10) lies in both squares, (30,10) in the far one alone. With the near square first,
// the far fill has to be refused there (5 is not below 3); with it last, the near fill has to
// replace what is stored.
TEST_F(DrawerAADepthTest, NearerPolygonStaysOnTopInEitherOrder) {
    Lists nearSquare({{5, 5, 25, 5, 25, 25, 5, 25, 5, 5}});
    Lists farSquare({{15, 2, 35, 2, 35, 20, 15, 20, 15, 2}});
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        drawer.Clear(kDepthPaper);
        // Depths must go along with the colours. If the 3 of the first pass stayed at (20,10),
        // neither 5 nor 3 would be below it in the second pass and the pixel would remain paper.
        drawer.ClearDepth();
        const FillStyle nearStyle = MakeFill(kNear, 3), farStyle = MakeFill(kFar, 5);
        if (nearFirst) drawer.FillPolygon(nearSquare.Set(), nearStyle, 0, nullptr);
        drawer.FillPolygon(farSquare.Set(), farStyle, 0, nullptr);
        if (!nearFirst) drawer.FillPolygon(nearSquare.Set(), nearStyle, 0, nullptr);
        EXPECT_EQ(At(20, 10), kNear);
        EXPECT_EQ(At(30, 10), kFar);
        EXPECT_EQ(c.canvas.DepthAt(20, 10), 3u);
    }
}

// By depth alone the border at 133 would lose to its own fill at 5; it passes because the pixel
// carries the stamp of the same primitive. At (10,12) the pixel belongs to the earlier square at
// depth 3, so the stamp differs and 133 is refused.
TEST_F(DrawerAADepthTest, BorderCoversItsOwnFillButNotANearerOne) {
    Lists nearSquare({{2, 2, 14, 2, 14, 28, 2, 28, 2, 2}});
    Lists bordered({{10, 5, 30, 5, 30, 20, 10, 20, 10, 5}});
    drawer.FillPolygon(nearSquare.Set(), MakeFill(kNear, 3), 0, nullptr);
    drawer.FillPolygon(bordered.Set(), MakeFill(kFar, 5, kEdge, 1), 0, nullptr);
    EXPECT_EQ(At(30, 12), kEdge) << "own border over own fill (same stamp)";
    EXPECT_EQ(At(20, 5), kEdge);
    EXPECT_EQ(At(20, 12), kFar);
    EXPECT_EQ(At(10, 12), kNear) << "the border 128 behind stays under the nearer fill";
}

// The second fill has the same depth as the first: 7 < 7 fails and the old colour stays, while 7
// <= 7 passes and repaints.
TEST_F(DrawerAADepthTest, LessEqualFillRepaintsAtEqualDepthPlainFillDoesNot) {
    Lists square({{5, 5, 25, 5, 25, 25, 5, 25, 5, 5}});
    drawer.FillPolygon(square.Set(), MakeFill(kFar, 7), 0, nullptr);
    drawer.FillPolygon(square.Set(), MakeFill(kNear, 7), 0, nullptr);
    EXPECT_EQ(At(15, 15), kFar);
    drawer.FillPolygonLessEqual(square.Set(), MakeFill(kNear, 7));
    EXPECT_EQ(At(15, 15), kNear);
}

// Each pixel of a fill's interior is tested on its own against the stored
// depth, as an unsigned number: the stored depths repeat every 7 columns, so
// that every value meets every position of a group of pixels tested
// together, and spans of 1 to 13 pixels start at several columns. Depths of
// 2^31 and more are far, not near.
TEST_F(DrawerAADepthTest, FillSpansTestEveryPixelAgainstItsOwnStoredDepth) {
    constexpr uint32_t kFill = 1000;
    // The values sit just around the fill depth and at the ends of the signed and unsigned ranges.
    // Against 1000 the plain test passes four of them (1001 and the three large ones),
    // less-or-equal five.
    const uint32_t stored[7] = {kFill - 1,   kFill,       kFill + 1,  0,
                                0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu};
    struct Case {
        int32_t left, interior;
    };
    const Case cases[] = {{3, 1}, {4, 2}, {5, 3}, {2, 4}, {3, 5}, {6, 8}, {1, 13}, {9, 27}};
    for (bool lessEqual : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << (lessEqual ? "less or equal" : "less") << ", from "
                                            << k.left << ", " << k.interior << " wide");
            drawer.Clear(kDepthPaper);
            for (int32_t y = 0; y < 30; ++y) {
                // Written after Clear, straight into the buffer. Adding y shifts the sequence by
                // one column per row, so even the one-pixel span at column 4 meets five different
                // values in rows 6 to 10: 0, the three large ones and 999.
                for (int32_t x = 0; x < 40; ++x) c.canvas.depth[y * 40 + x] = stored[(x + y) % 7];
            }
            // The box's side columns enclose the interior and are not checked themselves: left 3
            // with interior 1 gives right 5 and leaves column 4. The widest case ends at 9 + 27 +
            // 1 = 37, still inside the 40 columns.
            const int32_t right = k.left + k.interior + 1;
            Lists box({{k.left, 4, right, 4, right, 12, k.left, 12, k.left, 4}});
            if (lessEqual) {
                drawer.FillPolygonLessEqual(box.Set(), MakeFill(kNear, kFill));
            } else {
                drawer.FillPolygon(box.Set(), MakeFill(kNear, kFill), 0, nullptr);
            }
            // Stamps are 16-bit values, one per pixel, hence the cast through void. A painted
            // pixel must hold the current primitive number; a refused one keeps the 0 that Clear
            // left, so colour, depth and stamp change together or not at all.
            const auto* stamps =
                static_cast<const uint16_t*>(static_cast<void*>(drawer.StampTarget()->pixels));
            for (int32_t y = 6; y <= 10; ++y) {
                for (int32_t x = k.left + 1; x < right; ++x) {
                    const uint32_t before = stored[(x + y) % 7];
                    const bool pass = lessEqual ? kFill <= before : kFill < before;
                    SCOPED_TRACE(testing::Message()
                                 << "at " << x << "," << y << " over " << before);
                    EXPECT_EQ(At(x, y), pass ? kNear : kDepthPaper);
                    EXPECT_EQ(c.canvas.DepthAt(x, y), pass ? kFill : before);
                    EXPECT_EQ(stamps[y * 40 + x], pass ? drawer.PrimitiveCount() : 0);
                }
            }
        }
    }
}

// Column 20 is searched over its whole height outside the body, so a stripe on the wrong side is
// found at any distance. Two rows are enough on the right side, which leaves the exact band width
// open.
TEST_F(DrawerAADepthTest, SegmentWithOnlyALeftColourGetsOneStripe) {
    Pen pen = MakePen(8, kFar, 10);
    pen.leftColour = kNear;
    drawer.DrawSegment(5, 15, 35, 15, pen);
    // Half-width 4: the body covers rows 12..18; the band lies just outside
    // one long side (the second of the outline, below going right).
    EXPECT_EQ(At(20, 15), kFar);
    int32_t above = 0, below = 0;
    for (int32_t y = 0; y < 12; ++y) above += At(20, y) == kNear;
    for (int32_t y = 19; y < 30; ++y) below += At(20, y) == kNear;
    EXPECT_EQ(above, 0);
    EXPECT_GE(below, 2);
    EXPECT_EQ(c.canvas.DepthAt(20, 20), 20u) << "stripes 10 behind the body";
}

TEST(DrawerAADepthBands, StripesFollowThePatternAndKeepOffTheTopRowsOnTheFirstSide) {
    StripeColours[1] = kNear;
    // A band along row centre y: first side along the bottom going right,
    // second side along the top coming back; 15 points with the closing one.
    auto band = [](int32_t y) {
        // Seven points run along y + 3, one forms the tip at (210,y), seven come back along y - 3,
        // and the first point closes the ring.
        std::vector<int32_t> ring;
        for (int32_t x = 20; x <= 200; x += 30) ring.insert(ring.end(), {x, y + 3});
        ring.insert(ring.end(), {210, y});
        for (int32_t x = 200; x >= 20; x -= 30) ring.insert(ring.end(), {x, y - 3});
        ring.insert(ring.end(), {20, y + 3});
        return ring;
    };
    const int32_t pattern[3] = {0x11, 0x11, 0x11};
    struct Case {
        const char* name;
        int32_t y;
        int32_t length;
        bool bottom, top;
    };
    for (const Case k :
         {Case{"rows 100 on", 150, 3, true, true}, Case{"rows 0..99", 50, 3, false, true},
          Case{"empty pattern", 150, 0, false, false}}) {
        SCOPED_TRACE(k.name);
        DepthCanvas c(220, 220);
        DrawerAADepth drawer;
        drawer.AttachSurface(&c.canvas.target);
        drawer.SetDepthSurface(&c.depth);
        Lists ring({band(k.y)});
        drawer.FillPolygon(ring.Set(), MakeFill(kFar, 20), k.length, pattern);
        EXPECT_EQ(c.canvas.At(125, k.y), kFar);
        // Column 125 falls midway between the ring points at 110 and 140, and both probes lie two
        // rows outside the band's edges. For the band at 50 the lower probe is row 55, among the
        // top hundred rows, where the first side gets no stripe while the second side still does.
        EXPECT_EQ(c.canvas.At(125, k.y + 5) == kNear, k.bottom);
        EXPECT_EQ(c.canvas.At(125, k.y - 5) == kNear, k.top);
        ResetScratchPools();
    }
    // The table is shared by all drawers and outlives this test, so the entry is set back to keep
    // stripes out of later ones.
    StripeColours[1] = kNoSideColour;
}

// Arrow tips sit at the middle of a segment: 10 to 90 gives 50. A following segment from 90 to 150
// has its middle at 120, only 70 on, and gets none; one reaching 170 has it at 130, exactly 80 on,
// and does.
TEST(DrawerAADepthArrows, OnlyFromWidthSixteenAndEightyPixelsApart) {
    struct Case {
        const char* name;
        int32_t width;
        std::vector<int32_t> line;
        std::vector<int32_t> arrowsAt;  // tips (x at row 20)
        std::vector<int32_t> noArrowAt;
    };
    const Case cases[] = {
        {"width 15", 15, {10, 20, 90, 20}, {}, {50}},
        {"width 16", 16, {10, 20, 90, 20}, {50}, {}},
        {"70 px on: skipped", 16, {10, 20, 90, 20, 150, 20}, {50}, {120}},
        {"80 px on: drawn", 16, {10, 20, 90, 20, 170, 20}, {50, 130}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DepthCanvas c(200, 40);
        DrawerAADepth drawer;
        drawer.AttachSurface(&c.canvas.target);
        drawer.SetDepthSurface(&c.depth);
        drawer.Clear(kDepthPaper);
        Pen pen = MakePen(k.width, kFar, 10);
        pen.directionArrows = true;
        Lists line({k.line});
        drawer.DrawPolyline(line.List(0), pen, 0, nullptr);
        // The head points along the road, the shaft behind it; the road body
        // itself is not drawn.
        for (int32_t x : k.arrowsAt) {
            EXPECT_EQ(c.canvas.At(x - 2, 20), kDepthWhite) << x;
            EXPECT_EQ(c.canvas.At(x + 2, 20), kDepthPaper) << x;
        }
        for (int32_t x : k.noArrowAt) EXPECT_EQ(c.canvas.At(x - 2, 20), kDepthPaper) << x;
        ResetScratchPools();
    }
}

// The half-widths, not the pen width of 1, set the shape. Growing from 2 at x = 5 to 12 at x = 35,
// the strip reaches 3 rows from the centre at x = 8, short of row 19, and 11 rows at x = 32, well
// past it.
TEST_F(DrawerAADepthTest, TaperedStripWidensAlongItsHalfWidths) {
    Lists line({{5, 15, 35, 15}});
    const int32_t halves[2] = {2, 12};
    drawer.DrawLineStrip(line.List(0), LineWidths{2, halves}, MakePen(1, kFar, 4));
    EXPECT_EQ(At(8, 15), kFar);
    EXPECT_EQ(At(8, 19), kDepthPaper);
    EXPECT_EQ(At(32, 19), kFar);
}

// The counter has 16 bits, so 65536 fills bring it back to 0 and the next gives 1. It counts
// calls, not visible results: the same ring at the same depth still adds one each time.
TEST_F(DrawerAADepthTest, PrimitiveCounterWrapsAndClearStartsItAgain) {
    const int32_t ring[] = {1, 1, 3, 1, 3, 3, 1, 1};
    for (int i = 0; i < 65536; ++i) drawer.FillConvexPolygon(ring, 4, MakeFill(kFar, 9));
    EXPECT_EQ(drawer.PrimitiveCount(), 0);
    drawer.FillConvexPolygon(ring, 4, MakeFill(kFar, 9));
    EXPECT_EQ(drawer.PrimitiveCount(), 1);
    drawer.Clear(kDepthPaper);
    EXPECT_EQ(drawer.PrimitiveCount(), 0);
}

// An unusable depth target stops the drawing as a whole instead of clipping it to the rows that
// exist. The convex ring shows this: it spans rows 1 to 9, inside the ten rows of the short
// buffer, and still must leave no pixel.
TEST(DrawerAADepthBuffers, MissingOrShortDepthTargetDrawsNothing) {
    struct Case {
        const char* name;
        int32_t width, height;
        bool pixels;
    };
    for (const Case k : {Case{"no depth pixels", 40, 30, false}, Case{"too short", 40, 10, true},
                         Case{"none attached", 0, 0, false}}) {
        SCOPED_TRACE(k.name);
        DepthCanvas c(40, 30);
        DrawerAADepth drawer;
        drawer.AttachSurface(&c.canvas.target);
        RasterTarget depth;
        depth.width = k.width;
        depth.height = k.height;
        depth.stride = k.width * 4;
        depth.pixels = k.pixels ? c.canvas.depth.data() : nullptr;
        // Width 0 marks the case in which the drawer is never given a depth surface.
        if (k.width > 0) drawer.SetDepthSurface(&depth);
        Lists square({{5, 5, 25, 5, 25, 25, 5, 25, 5, 5}});
        drawer.FillPolygon(square.Set(), MakeFill(kFar, 5, kEdge, 1), 0, nullptr);
        drawer.DrawPolyline(square.List(0), MakePen(6, kFar, 5), 0, nullptr);
        drawer.DrawSegment(0, 0, 30, 20, MakePen(1, kFar, 5));
        drawer.FillCircle(20, 15, 5, MakeFill(kFar, 5));
        const int32_t ring[] = {1, 1, 9, 1, 9, 9, 1, 1};
        drawer.FillConvexPolygon(ring, 4, MakeFill(kFar, 5));
        for (uint32_t p : c.canvas.pixels) ASSERT_EQ(p, kDepthPaper);
        ResetScratchPools();
    }
}

class Drawer2DDepthTest : public testing::Test {
protected:
    // No Clear here: the canvas already starts filled with the paper colour.
    Drawer2DDepthTest() : c(40, 30) {
        drawer.AttachSurface(&c.canvas.target);
        drawer.SetDepthSurface(&c.depth);
    }
    void TearDown() override { ResetScratchPools(); }
    // Lets a test ask whether anything was drawn at all without fixing which pixels, as for
    // dashes, whose positions are left open.
    int32_t CountNot(uint32_t colour) const {
        int32_t n = 0;
        for (uint32_t p : c.canvas.pixels) n += p != colour;
        return n;
    }

    DepthCanvas c;
    Drawer2DDepth drawer;
};

TEST_F(Drawer2DDepthTest, ThinPlainLinesDrawNothingThickOnesDraw) {
    Lists line({{5, 15, 35, 15}});
    drawer.DrawPolyline(line.List(0), MakePen(1, kFar, 5), 0, nullptr);
    EXPECT_EQ(CountNot(kDepthPaper), 0);
    drawer.DrawPolyline(line.List(0), MakePen(5, kFar, 5), 0, nullptr);
    EXPECT_EQ(c.canvas.At(20, 15), kFar);
    Pen dashed = MakePen(4, kNear, 5);
    dashed.dashes = true;
    // Pixels left by the 5-wide line would satisfy the count below even if the dashed pen drew
    // nothing, and its stored depth 5 equals the dashed pen's, so both buffers are wiped.
    drawer.Clear(kDepthPaper);
    drawer.ClearDepth();
    drawer.DrawPolyline(line.List(0), dashed, 0, nullptr);
    EXPECT_GT(CountNot(kDepthPaper), 0);
}

// The probes are the centre plus and minus the radius: 10 ± 5 across and 20 ± 5 down. DrawCircle
// takes a pointer to a colour and no depth, and must trace the same outline.
TEST_F(Drawer2DDepthTest, CirclesAreOutlinesCentredOnTheirPoint) {
    drawer.FillCircle(10, 20, 5, MakeFill(kFar, 5));
    EXPECT_EQ(c.canvas.At(10, 20), kDepthPaper) << "no interior";
    EXPECT_EQ(c.canvas.At(15, 20), kFar);
    EXPECT_EQ(c.canvas.At(5, 20), kFar);
    EXPECT_EQ(c.canvas.At(10, 15), kFar);
    EXPECT_EQ(c.canvas.At(10, 25), kFar);
    drawer.Clear(kDepthPaper);
    const uint32_t near = kNear;
    drawer.DrawCircle(10, 20, 5, &near);
    EXPECT_EQ(c.canvas.At(15, 20), kNear);
    EXPECT_EQ(c.canvas.At(10, 15), kNear);
}

// Same rule as for the other drawer, here with the far square first and then the near one first;
// (30,10) shows that the far fill is refused only where the two overlap.
TEST_F(Drawer2DDepthTest, NearerPolygonStaysOnTopInEitherOrder) {
    Lists nearSquare({{5, 5, 25, 5, 25, 25, 5, 25, 5, 5}});
    Lists farSquare({{15, 2, 35, 2, 35, 20, 15, 20, 15, 2}});
    drawer.FillPolygon(farSquare.Set(), MakeFill(kFar, 5), 0, nullptr);
    drawer.FillPolygon(nearSquare.Set(), MakeFill(kNear, 3), 0, nullptr);
    EXPECT_EQ(c.canvas.At(20, 10), kNear);
    drawer.Clear(kDepthPaper);
    drawer.ClearDepth();
    drawer.FillPolygon(nearSquare.Set(), MakeFill(kNear, 3), 0, nullptr);
    drawer.FillPolygon(farSquare.Set(), MakeFill(kFar, 5), 0, nullptr);
    EXPECT_EQ(c.canvas.At(20, 10), kNear);
    EXPECT_EQ(c.canvas.At(30, 10), kFar);
}

}  // namespace

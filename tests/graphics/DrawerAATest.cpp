#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/DrawerAA.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/PixelBlend.h"
#include "graphics/PixelFill.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScratchArena.h"

namespace {

constexpr uint32_t kPaper = 0xFF000000;
constexpr uint32_t kAAWhite = 0xFFFFFFFF;
constexpr uint32_t kFill = 0xFF0000FF;
constexpr uint32_t kEdge = 0xFF00FF00;

Pen MakePen(int32_t width, uint32_t colour, uint32_t outline = kEdge) {
    Pen pen;
    pen.width = width;
    pen.colour = colour;
    pen.outlineColour = outline;
    return pen;
}

FillStyle MakeFill(uint32_t fill, uint32_t border) {
    FillStyle style;
    style.fillColour = fill;
    style.border.colour = border;
    return style;
}

class DrawerAATest : public testing::Test {
protected:
    DrawerAATest() : canvas(40, 30, kPaper) { drawer.AttachSurface(&canvas.target); }
    void TearDown() override { ResetScratchPools(); }

    int32_t CountNot(uint32_t colour) const {
        int32_t n = 0;
        for (uint32_t p : canvas.pixels) n += p != colour;
        return n;
    }

    RasterCanvas canvas;
    DrawerAA drawer;
};

TEST_F(DrawerAATest, StraightLinesWriteFullColourPixels) {
    struct Case {
        const char* name;
        int32_t x1, y1, pixels;
    };
    // Vertical lines leave their end pixel to the next segment.
    for (const Case c : {Case{"horizontal", 10, 0, 11}, Case{"vertical", 0, 10, 10},
                         Case{"diagonal", 10, 10, 11}}) {
        SCOPED_TRACE(c.name);
        drawer.Clear(kPaper);
        drawer.DrawLine(0, 0, c.x1, c.y1, MakePen(1, kAAWhite));
        EXPECT_EQ(CountNot(kPaper), c.pixels);
        for (uint32_t p : canvas.pixels) EXPECT_TRUE(p == kPaper || p == kAAWhite);
    }
}

TEST_F(DrawerAATest, SlopedLineBlendsPairsWhoseWeightsAddUpTo255) {
    drawer.DrawLine(0, 0, 10, 3, MakePen(1, kAAWhite));
    EXPECT_EQ(canvas.At(0, 0), kAAWhite);
    EXPECT_EQ(canvas.At(10, 3), kAAWhite);
    for (int32_t x = 1; x < 10; ++x) {
        SCOPED_TRACE(x);
        // One pair per column, on two neighbouring rows; white on black
        // shows the weight in every channel, alpha untouched.
        int32_t sum = 0, first = -1, last = -1;
        for (int32_t y = 0; y < 30; ++y) {
            const uint32_t p = canvas.At(x, y);
            EXPECT_EQ(p >> 24, 0xFFu);
            sum += static_cast<int32_t>(p & 0xFF);
            if ((p & 0xFF) != 0) {
                if (first < 0) first = y;
                last = y;
            }
        }
        EXPECT_EQ(sum, 255);
        EXPECT_LE(last - first, 1) << "one pair, one row apart";
    }
    // The same line drawn upwards gives the same pixels.
    const std::vector<uint32_t> down = canvas.pixels;
    drawer.Clear(kPaper);
    drawer.DrawLine(10, 3, 0, 0, MakePen(1, kAAWhite));
    EXPECT_EQ(canvas.pixels, down);
}

TEST_F(DrawerAATest, ConvexRowWithEqualRoundedEndsGetsOnlyItsBorder) {
    // A triangle with its apex on row 2: that row's two edges meet at one
    // column, so the fill skips it; with the border in the paper colour the
    // apex stays paper while the rows below are filled.
    const int32_t ring[] = {10, 2, 18, 12, 2, 12, 10, 2};
    drawer.FillConvexPolygon(ring, 4, MakeFill(kFill, kPaper));
    EXPECT_EQ(canvas.At(10, 2), kPaper);
    EXPECT_EQ(canvas.At(10, 7), kFill);
    EXPECT_EQ(canvas.At(10, 11), kFill);
    EXPECT_EQ(drawer.PrimitiveCount(), 1);
}

TEST_F(DrawerAATest, SquareWithASquareHoleLeavesTheHoleUntouched) {
    Lists rings({{2, 2, 30, 2, 30, 26, 2, 26, 2, 2}, {10, 10, 20, 10, 20, 18, 10, 18, 10, 10}});
    EXPECT_TRUE(drawer.FillPolygon(rings.Set(), MakeFill(kFill, kEdge), 0, nullptr));
    EXPECT_EQ(canvas.At(5, 5), kFill);
    EXPECT_EQ(canvas.At(25, 22), kFill);
    for (int32_t y = 11; y < 18; ++y) {
        for (int32_t x = 11; x < 20; ++x) EXPECT_EQ(canvas.At(x, y), kPaper) << x << "," << y;
    }
    EXPECT_EQ(canvas.At(2, 15), kEdge) << "outer border";
    EXPECT_EQ(canvas.At(10, 14), kEdge) << "hole border";
}

TEST_F(DrawerAATest, WidthsBelowTwoAreOnePixelLinesAndTwoAndThreeShareHalfWidthTwo) {
    std::vector<std::vector<uint32_t>> pictures;
    for (int32_t w = 0; w <= 3; ++w) {
        drawer.Clear(kPaper);
        Lists line({{5, 15, 35, 15}});
        drawer.DrawPolyline(line.List(0), MakePen(w, kFill), 0, nullptr);
        pictures.push_back(canvas.pixels);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[2], pictures[3]);
    EXPECT_NE(pictures[1], pictures[2]);
    canvas.pixels = pictures[1];
    EXPECT_EQ(CountNot(kPaper), 31);
    canvas.pixels = pictures[2];
    // Half-width 2: the body reaches two rows either side.
    EXPECT_EQ(canvas.At(20, 15), kFill);
    EXPECT_NE(canvas.At(20, 13), kPaper);
    EXPECT_NE(canvas.At(20, 17), kPaper);
    EXPECT_EQ(canvas.At(20, 12), kPaper);
}

TEST_F(DrawerAATest, ArrowEndDrawsOnlyTheLastSegmentAsAnArrow) {
    Pen pen = MakePen(6, kFill);
    pen.arrowEnd = true;
    Lists line({{2, 8, 18, 8, 34, 8}});
    drawer.DrawPolyline(line.List(0), pen, 0, nullptr);
    // Half-width 3: body rows 6..10; the head spreads to +-2o = rows 4..12
    // at column 34 and its tip reaches past the end point.
    EXPECT_EQ(canvas.At(10, 4), kPaper);
    EXPECT_NE(canvas.At(34, 5), kPaper);
    EXPECT_NE(canvas.At(34, 11), kPaper);
    EXPECT_NE(canvas.At(37, 8), kPaper);
    // Without the flag the end is pointed at half-width only.
    drawer.Clear(kPaper);
    pen.arrowEnd = false;
    drawer.DrawPolyline(line.List(0), pen, 0, nullptr);
    EXPECT_EQ(canvas.At(34, 5), kPaper);
}

TEST_F(DrawerAATest, CirclesRectanglesAndTheClip) {
    const uint32_t white = kAAWhite;
    drawer.DrawCircle(10, 10, 0, &white);
    EXPECT_EQ(CountNot(kPaper), 1);
    EXPECT_EQ(canvas.At(10, 10), kAAWhite);

    drawer.Clear(kPaper);
    drawer.SetClip(5, 5, 20, 20);
    drawer.FillRect(10, 10, 8, 15, &white);
    EXPECT_EQ(CountNot(kPaper), 0) << "x1 < x0";
    drawer.FillRect(0, 0, 30, 7, &white);
    EXPECT_EQ(CountNot(kPaper), 16 * 3);
    drawer.Clear(kPaper);
    // Partly outside the clip: the cut sides lie on the clip border.
    drawer.DrawRect(0, 10, 15, 25, &white);
    EXPECT_EQ(canvas.At(5, 15), kAAWhite);
    EXPECT_EQ(canvas.At(10, 20), kAAWhite);
    EXPECT_EQ(canvas.At(15, 12), kAAWhite);
    EXPECT_EQ(canvas.At(4, 15), kPaper);
    EXPECT_EQ(canvas.At(10, 21), kPaper);
    // Wholly outside the clip: nothing.
    drawer.Clear(kPaper);
    drawer.DrawRect(25, 25, 30, 28, &white);
    EXPECT_EQ(CountNot(kPaper), 0);

    drawer.Clear(kPaper);
    drawer.ResetClip();
    drawer.FillCircle(20, 15, 5, MakeFill(kFill, kEdge));
    EXPECT_EQ(canvas.At(20, 15), kFill);
    EXPECT_EQ(canvas.At(25, 15), kEdge);
    EXPECT_EQ(canvas.At(20, 10), kEdge);
    EXPECT_EQ(canvas.At(26, 15), kPaper);
}

TEST_F(DrawerAATest, StampedDotCutAtColumnZeroKeepsEachPixelInPlace) {
    Pen pen = MakePen(8, 0x0000FF, 0);
    pen.dots = true;
    // A vertical segment on column 0: the dots' left halves fall off.
    Lists line({{0, 2, 0, 28}});
    drawer.DrawPolyline(line.List(0), pen, 0, nullptr);
    DrawerAA whole;
    RasterCanvas wide(48, 30, kPaper);
    whole.AttachSurface(&wide.target);
    Lists shifted({{8, 2, 8, 28}});
    whole.DrawPolyline(shifted.List(0), pen, 0, nullptr);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(canvas.At(x, y), wide.At(x + 8, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.At(1, 4) & 0xFFFFFF, 0x0000FFu) << "opaque middle of the first dot";
}

TEST_F(DrawerAATest, DecorationsDrawSymbolsInsteadOfTheBody) {
    Pen pen = MakePen(4, kFill, kEdge);
    pen.dashes = true;
    Lists line({{2, 15, 38, 15}});
    drawer.DrawPolyline(line.List(0), pen, 0, nullptr);
    // Dashes of 8 x 4 with gaps between: some columns of row 15 are paper.
    int32_t paper = 0;
    for (int32_t x = 2; x <= 38; ++x) paper += canvas.At(x, 15) == kPaper;
    EXPECT_GT(paper, 0);
    EXPECT_LT(paper, 20);
    drawer.Clear(kPaper);
    pen.dashes = false;
    pen.stripes = true;
    drawer.DrawPolyline(line.List(0), pen, 0, nullptr);
    // Stripes alternate the pen's two colours along the segment.
    EXPECT_EQ(canvas.At(5, 16), kFill);
    EXPECT_EQ(canvas.At(13, 16), kEdge);
}

TEST_F(DrawerAATest, PrimitiveCounterWrapsAt65536) {
    const int32_t ring[] = {1, 1, 3, 1, 3, 3, 1, 1};
    for (int i = 0; i < 65535; ++i) drawer.FillConvexPolygon(ring, 4, MakeFill(kFill, kEdge));
    EXPECT_EQ(drawer.PrimitiveCount(), 65535);
    drawer.FillConvexPolygon(ring, 4, MakeFill(kFill, kEdge));
    EXPECT_EQ(drawer.PrimitiveCount(), 0);
}

TEST_F(DrawerAATest, ClipWiderThanTheTargetStaysInsideIt) {
    // Run under AddressSanitizer, a write past the pixels would abort.
    drawer.SetClip(-50, -50, 100, 100);
    const uint32_t white = kAAWhite;
    drawer.FillRect(-10, -10, 60, 60, &white);
    EXPECT_EQ(CountNot(kPaper), 40 * 30);
    drawer.Clear(kPaper);
    drawer.DrawRect(-10, -10, 60, 60, &white);
    EXPECT_EQ(canvas.At(0, 10), kAAWhite) << "sides beyond the target lie on its border";
    EXPECT_EQ(canvas.At(39, 10), kAAWhite);
    drawer.DrawCircle(20, 15, 30, &white);
    drawer.FillCircle(20, 15, 40, MakeFill(kFill, kEdge));
    EXPECT_EQ(canvas.At(0, 0), kFill);
    Lists line({{-30, -20, 70, 50}});
    drawer.DrawPolyline(line.List(0), MakePen(9, kFill), 0, nullptr);
    drawer.DrawPolyline(line.List(0), MakePen(1, kFill), 0, nullptr);
}

TEST(DrawerAAWithoutTarget, DrawsNothingAndDoesNotCrash) {
    DrawerAA drawer;
    RasterTarget empty;
    drawer.AttachSurface(&empty);
    Lists line({{0, 0, 10, 10}});
    drawer.DrawPolyline(line.List(0), MakePen(5, kFill), 0, nullptr);
    drawer.FillPolygon(line.Set(), MakeFill(kFill, kEdge), 0, nullptr);
    const uint32_t white = kAAWhite;
    drawer.FillRect(0, 0, 5, 5, &white);
    drawer.DrawCircle(2, 2, 2, &white);
    drawer.Clear(kAAWhite);
    ResetScratchPools();
    SUCCEED();
}

// The blend of the line pixels, three bytes at once, against the formula one
// byte at a time, for every pixel byte, colour byte and weight; each colour
// byte of the words gets other values, so a lane that spills into the next
// shows.
TEST(PixelBlendTest, EveryByteAndWeightGivesWhatTheFormulaGives) {
    auto formula = [](uint32_t p, uint32_t c, int32_t w) {
        const auto pc = static_cast<int32_t>(p), t = (static_cast<int32_t>(c) - pc) * w;
        return static_cast<uint32_t>((pc + ((t + (t >> 8) + 128) >> 8)) & 0xFF);
    };
    int64_t wrong = 0;
    for (uint32_t pb = 0; pb < 256; ++pb) {
        for (uint32_t cb = 0; cb < 256; ++cb) {
            const uint32_t p = pb | (255 - pb) << 8 | (cb ^ pb) << 16 | 0xA5000000u;
            const uint32_t c = cb | (pb ^ 0x3C) << 8 | (255 - cb) << 16 | 0x11000000u;
            for (int32_t w = 0; w < 256; ++w) {
                const uint32_t want = 0xA5000000u | formula(pb, cb, w) |
                                      formula(255 - pb, pb ^ 0x3C, w) << 8 |
                                      formula(cb ^ pb, 255 - cb, w) << 16;
                wrong += BlendTowards(p, c, w) != want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The shared pixel fill writes exactly its run, whatever its length and
// start: the runs of four and more end with a store overlapping the run.
TEST(PixelFillTest, EveryLengthAndStartWritesExactlyItsRun) {
    for (int64_t start = 0; start < 4; ++start) {
        for (int64_t n = -1; n <= 40; ++n) {
            std::vector<uint32_t> row(48, 0x12345678u);
            FillPixels(row.data() + start, n, 0xFF00FF00u);
            for (int64_t i = 0; i < static_cast<int64_t>(row.size()); ++i) {
                const bool inside = i >= start && i < start + n;
                ASSERT_EQ(row[i], inside ? 0xFF00FF00u : 0x12345678u)
                    << "start " << start << " length " << n << " word " << i;
            }
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/FillStyle.h"
#include "graphics/ImageView.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScanRasterizer.h"

namespace {

constexpr uint32_t kBody = 0xFF0000FF;
constexpr uint32_t kEdge = 0xFF00FF00;
constexpr uint32_t kPaper = 0xFFFFFFFF;
const std::map<uint32_t, char> kLegend{{0, '.'}, {kBody, 'C'}, {kEdge, 'E'}, {kPaper, '.'}};

using Picture = std::vector<std::string>;

struct Scene {
    explicit Scene(int32_t w = 40, int32_t h = 30, uint32_t background = 0)
        : canvas(w, h, background) {
        r.AttachSurface(&canvas.target);
        r.SetDepthBuffer(canvas.depth.data());
    }
    RasterCanvas canvas;
    ScanRasterizer r;
};

TEST(ScanRasterizerTest, AttachSetsClipToTheTargetAndBuildsRowStructures) {
    Scene s(17, 9);
    EXPECT_EQ(s.r.Clip().xMin, 0);
    EXPECT_EQ(s.r.Clip().xMax, 16);
    EXPECT_EQ(s.r.Clip().yMin, 0);
    EXPECT_EQ(s.r.Clip().yMax, 8);
    ASSERT_NE(s.r.Edges(), nullptr);
    EXPECT_EQ(s.r.Edges()->Rows(), 9);
    EXPECT_EQ(s.r.CrossingBlockCount(), 1);
    EXPECT_TRUE(s.r.CrossingMode());
}

// Bresenham by hand for (1,1)-(6,3): dx 5, dy 2, e = 4 - 5 = -1;
// x=2 e<0 -> y 1; x=3 e=3 -> y 2, e=-3; x=4 -> y 2, e=1; x=5 -> y 3, e=-5;
// x=6 -> y 3. End pixels take the end colour.
TEST(ScanRasterizerTest, LinesWalkBresenhamWithEndColouredEnds) {
    struct Case {
        const char* name;
        int32_t x0, y0, x1, y1;
        Picture picture;  // columns 0..7, rows 0..4
    };
    const Case cases[] = {
        {"x-major", 1, 1, 6, 3, {"........", ".EC.....", "...CC...", ".....CE.", "........"}},
        {"reversed", 6, 3, 1, 1, {"........", ".EC.....", "...CC...", ".....CE.", "........"}},
        {"diagonal", 1, 0, 4, 3, {".E......", "..C.....", "...C....", "....E...", "........"}},
        {"y-major", 2, 0, 3, 4, {"..E.....", "..C.....", "...C....", "...C....", "...E...."}},
        {"one pixel", 3, 2, 3, 2, {"........", "........", "...E....", "........", "........"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        EXPECT_EQ(s.r.DrawLine(c.x0, c.y0, c.x1, c.y1, kBody, kEdge), 1);
        EXPECT_EQ(s.canvas.Picture(0, 0, 7, 4, kLegend), c.picture);
        EXPECT_EQ(s.r.PenColour(), kBody);
    }
}

TEST(ScanRasterizerTest, LinesOutsideTheTargetDrawNothingAndCutLinesStopAtTheBorder) {
    Scene s(8, 5);
    EXPECT_EQ(s.r.DrawLine(-9, -1, 20, -1, kBody, kEdge), 0);
    EXPECT_EQ(s.canvas.Picture(0, 0, 7, 4, kLegend), Picture(5, "........"));
    EXPECT_EQ(s.r.DrawLine(-100, 2, 100, 2, kBody, kEdge), 1);
    // Both clipped ends sit on the border and take the end colour.
    EXPECT_EQ(s.canvas.Picture(0, 2, 7, 2, kLegend), Picture{"ECCCCCCE"});
}

TEST(ScanRasterizerTest, HorizontalWidthFourLineCoversRowsSevenToThirteen) {
    Scene s;
    s.r.DrawThickLine(10, 10, 20, 10, 4, kBody, kEdge, 0);
    for (int32_t y = 5; y <= 15; ++y) {
        for (int32_t x = 8; x <= 22; ++x) {
            SCOPED_TRACE(testing::Message() << "(" << x << "," << y << ")");
            uint32_t expected = 0;
            if (x >= 10 && x <= 20 && y >= 7 && y <= 13) {
                expected = (y == 7 || y == 13) ? kEdge : kBody;
            }
            EXPECT_EQ(s.canvas.At(x, y), expected);
        }
    }
}

// Cross-sections are 2H + 3 pixels: width 0 and negative widths take the
// thick path with H = 0; width 1 is a plain line with edge-coloured ends.
TEST(ScanRasterizerTest, ThinWidthsFollowTheirOwnRules) {
    struct Case {
        const char* name;
        int32_t width;
        Picture picture;  // columns 1..7, rows 3..7
    };
    const Case cases[] = {
        {"one", 1, {".......", ".......", ".ECCCE.", ".......", "......."}},
        {"zero", 0, {".......", ".EEEEE.", ".CCCCC.", ".EEEEE.", "......."}},
        {"negative", -3, {".......", ".EEEEE.", ".CCCCC.", ".EEEEE.", "......."}},
        {"two", 2, {".EEEEE.", ".CCCCC.", ".CCCCC.", ".CCCCC.", ".EEEEE."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.r.DrawThickLine(2, 5, 6, 5, c.width, kBody, kEdge, 0);
        EXPECT_EQ(s.canvas.Picture(1, 3, 7, 7, kLegend), c.picture);
    }
}

TEST(ScanRasterizerTest, WidthsAboveFortyDrawLikeForty) {
    Scene forty(120, 120), wider(120, 120), far(120, 120);
    forty.r.DrawThickLine(20, 30, 95, 80, 40, kBody, kEdge, 1);
    wider.r.DrawThickLine(20, 30, 95, 80, 41, kBody, kEdge, 1);
    far.r.DrawThickLine(20, 30, 95, 80, 1000, kBody, kEdge, 1);
    EXPECT_EQ(wider.canvas.pixels, forty.canvas.pixels);
    EXPECT_EQ(far.canvas.pixels, forty.canvas.pixels);
    Scene thirtyEight(120, 120);
    thirtyEight.r.DrawThickLine(20, 30, 95, 80, 38, kBody, kEdge, 1);
    EXPECT_NE(thirtyEight.canvas.pixels, forty.canvas.pixels);
}

TEST(ScanRasterizerTest, DiagonalThickLinesLeaveNoHoles) {
    // Every pixel between the two edge-coloured sides of the line is body.
    for (int32_t width : {3, 4, 7, 12}) {
        for (auto [x1, y1] : {std::pair{35, 9}, std::pair{33, 27}, std::pair{12, 28}}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " to " << x1 << "," << y1);
            Scene s;
            s.r.DrawThickLine(5, 4, x1, y1, width, kBody, kEdge, 0);
            for (int32_t y = 0; y < 30; ++y) {
                int32_t first = -1, last = -1;
                for (int32_t x = 0; x < 40; ++x) {
                    if (s.canvas.At(x, y) != 0) {
                        if (first < 0) first = x;
                        last = x;
                    }
                }
                for (int32_t x = first + 1; first >= 0 && x < last; ++x) {
                    EXPECT_NE(s.canvas.At(x, y), 0u) << "hole at " << x << "," << y;
                }
            }
        }
    }
}

class CountingRasterizer : public ScanRasterizer {
public:
    int DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                 uint32_t endColour) override {
        ++lines;
        return ScanRasterizer::DrawLine(x0, y0, x1, y1, colour, endColour);
    }
    int lines = 0;
};

// Thick lines whose ends lie far outside (the flat map at close zoom) show
// the same pixels as when the whole line is on the target, while the sweep
// draws only the cross-sections near the visible part. Pixels within 41 of
// the border are left out: there the cross-sections themselves are clipped,
// and a clipped section draws its new end in the edge colour.
TEST(ScanRasterizerTest, FarThickLinesDrawOnlyTheirVisiblePartWithTheSamePixels) {
    struct Case {
        int32_t x0, y0, x1, y1, width;
    };
    const Case cases[] = {
        {-290, 60, 490, 90, 6},    {490, 90, -290, 60, 5},    {90, -290, 80, 450, 9},
        {80, 450, 90, -290, 4},    {-250, -250, 450, 450, 7}, {480, -280, -220, 420, 12},
        {-290, 300, 490, -150, 3},
    };
    constexpr int32_t kOffset = 300;
    RasterCanvas whole(800, 800);
    ScanRasterizer w;
    w.AttachSurface(&whole.target);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << ","
                                        << c.y1 << ") width " << c.width);
        RasterCanvas window(200, 160);
        CountingRasterizer r;
        r.AttachSurface(&window.target);
        r.DrawThickLine(c.x0, c.y0, c.x1, c.y1, c.width, kBody, kEdge, 0);
        w.Clear(0);
        w.DrawThickLine(c.x0 + kOffset, c.y0 + kOffset, c.x1 + kOffset, c.y1 + kOffset, c.width,
                        kBody, kEdge, 0);
        int shown = 0;
        for (int32_t y = 41; y < 160 - 41; ++y) {
            for (int32_t x = 41; x < 200 - 41; ++x) {
                ASSERT_EQ(window.At(x, y), whole.At(x + kOffset, y + kOffset)) << x << "," << y;
                shown += window.At(x, y) != 0;
            }
        }
        EXPECT_GT(shown, 0);
        EXPECT_LT(r.lines, 400);  // of 740 to 780 steps
    }
}

TEST(ScanRasterizerTest, AutoFormsUseTheLineColourForThinLinesAndTheNoEdgeColour) {
    struct Case {
        const char* name;
        int32_t width;
        uint32_t edge;
        bool edgeShows;
    };
    const Case cases[] = {
        {"width 2", 2, kEdge, false},
        {"width 3, no edge colour", 3, kSameAsLineColour, false},
        {"width 3", 3, kEdge, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.r.DrawThickLineAuto(5, 10, 25, 12, c.width, kBody, c.edge, 0);
        const bool found = std::find(s.canvas.pixels.begin(), s.canvas.pixels.end(), kEdge) !=
                           s.canvas.pixels.end();
        EXPECT_EQ(found, c.edgeShows);
        Scene polyline;
        Lists line({{5, 10, 25, 12}});
        polyline.r.DrawThickPolylinesAuto(line.Set(), c.width, kBody, c.edge, 0);
        const bool inPolyline =
            std::find(polyline.canvas.pixels.begin(), polyline.canvas.pixels.end(), kEdge) !=
            polyline.canvas.pixels.end();
        EXPECT_EQ(inPolyline, c.edgeShows);
    }
}

// The joins of the plain thick polylines are discs of radius w >> 1 with an
// edge rim; the depth form draws no discs. A closed set adds the segment back
// to the first point.
TEST(ScanRasterizerTest, ThickPolylineJoinsAndClosingSegment) {
    Lists open({{8, 8, 30, 8, 30, 22}});
    Scene plain, depth;
    plain.r.DrawThickPolylines(open.Set(), 8, kBody, kEdge, 0);
    depth.r.DrawThickPolylinesDepth(open.Set(), 8, kBody, kEdge, 10, 0);
    // Left of the first point only its disc (radius 4, rim in the edge
    // colour) can reach: the sweep starts at column 8.
    EXPECT_EQ(plain.canvas.At(4, 8), kEdge);
    EXPECT_EQ(depth.canvas.At(4, 8), 0u);
    EXPECT_EQ(plain.canvas.At(20, 17), 0u);  // no closing segment

    Scene closed;
    closed.r.DrawThickPolylines(open.Set(), 8, kBody, kEdge, 1);
    EXPECT_EQ(closed.canvas.At(20, 15), kBody);  // on the way from (30,22) back to (8,8)
}

TEST(ScanRasterizerTest, CirclesFollowTheMidpointWalk) {
    Scene fill;
    fill.r.SetColour(kBody);
    fill.r.FillCircle(5, 5, 2);
    EXPECT_EQ(
        fill.canvas.Picture(2, 2, 8, 8, kLegend),
        (Picture{".......", "..CCC..", ".CCCCC.", ".CCCCC.", ".CCCCC.", "..CCC..", "......."}));
    for (bool nearBorder : {false, true}) {
        SCOPED_TRACE(nearBorder ? "clipped form" : "unclipped form");
        Scene outline;
        const int32_t cx = nearBorder ? 1 : 5;
        outline.r.SetColour(kBody);
        outline.r.DrawCircle(cx, 5, 2);
        // The clipped form loses the column left of the target.
        const Picture expected =
            nearBorder ? Picture{"....", "CCC.", "...C", "...C", "...C", "CCC.", "...."}
                       : Picture{".......", "..CCC..", ".C...C.", ".C...C.",
                                 ".C...C.", "..CCC..", "......."};
        EXPECT_EQ(outline.canvas.Picture(nearBorder ? 0 : 2, 2, nearBorder ? 3 : 8, 8, kLegend),
                  expected);
    }
}

// A negative radius must not pass for a circle inside the target: its box
// is inside out, and the unclipped form would write past the row.
TEST(ScanRasterizerTest, NegativeRadiusCirclesStayInsideTheTarget) {
    std::vector<uint32_t> pixels(8 * 8 + 16, 0);
    RasterTarget target;
    target.width = 8;
    target.height = 8;
    target.stride = 32;
    target.pixels = pixels.data();
    ScanRasterizer r;
    r.AttachSurface(&target);
    r.SetColour(kBody);
    r.DrawCircle(7, 4, -3);
    r.DrawCircle(6, 7, -2);
    EXPECT_EQ(std::vector<uint32_t>(pixels.begin() + 64, pixels.end()),
              std::vector<uint32_t>(16, 0));
    EXPECT_EQ(pixels[4 * 8 + 4], kBody);  // (x + r, y) = (4, 4)
}

TEST(ScanRasterizerTest, RectanglesAndSpans) {
    Scene s;
    s.r.SetColour(kBody);
    s.r.DrawRect(1, 1, 5, 3);
    s.r.FillRect(7, 1, 9, 2, kEdge);
    s.r.FillRect(7, 3, 9, 2, kBody);                       // y1 < y0: nothing
    s.r.FillRect(12, -2000000000, 12, 2000000000, kEdge);  // only the rows on the target
    s.r.SetColour(kEdge);
    s.r.HorizontalSpan(12, -4, 4);  // ends in any order, cut at x = 0
    s.r.VerticalSpan(40, 3, 11);    // cut at the bottom
    EXPECT_EQ(s.canvas.Picture(0, 0, 12, 5, kLegend),
              (Picture{"............E", ".CCCCC.EEE..E", ".C...C.EEE..E", ".CCCCC.....EE",
                       "EEEEEEEEEEEEE", "...........EE"}));
    EXPECT_EQ(s.canvas.At(11, 29), kEdge);
    EXPECT_EQ(s.canvas.At(12, 29), kEdge);
}

TEST(ScanRasterizerTest, DepthLinesDrawTheirEndsSixtyFourBehind) {
    Scene s(10, 3);
    s.r.DrawLineDepth(1, 1, 6, 1, kBody, kEdge, 20);
    EXPECT_EQ(s.canvas.Picture(0, 1, 7, 1, kLegend), Picture{".ECCCCE."});
    EXPECT_EQ(s.canvas.DepthAt(1, 1), 84u);
    EXPECT_EQ(s.canvas.DepthAt(3, 1), 20u);
    EXPECT_EQ(s.canvas.DepthAt(6, 1), 84u);
    EXPECT_EQ(s.r.PenColour(), kEdge);
    // A nearer line wins only where it is nearer: body at 10 beats 20 and
    // 84; a farther one (50) changes nothing but the end pixels (114 < ~0).
    s.r.DrawLineDepth(0, 1, 4, 1, kEdge, kBody, 10);
    EXPECT_EQ(s.canvas.Picture(0, 1, 7, 1, kLegend), Picture{"CEEECCE."});
    s.r.DrawLineDepth(2, 1, 8, 1, kBody, kBody, 200);
    // (200 + 64) mod 256 = 8: the far end wraps to the front.
    EXPECT_EQ(s.canvas.Picture(0, 1, 8, 1, kLegend), Picture{"CEEECCECC"});
    EXPECT_EQ(s.canvas.DepthAt(8, 1), 8u);
}

TEST(ScanRasterizerTest, MissingImagesDrawABlackDiscOfRadiusThree) {
    const uint32_t pixel = 0xFF123456;
    const ImageView noPixels{2, 2, 0, kImageFormat32, nullptr, nullptr};
    const ImageView wrongFormat{1, 1, 0, 16, &pixel, nullptr};
    Scene disc(20, 20, kPaper);
    disc.r.SetColour(0);
    disc.r.FillCircle(9, 8, 3);
    for (const ImageView* image :
         {static_cast<const ImageView*>(nullptr), &noPixels, &wrongFormat}) {
        Scene s(20, 20, kPaper);
        s.r.SetColour(kBody);
        s.r.DrawImage(9, 8, image);
        EXPECT_EQ(s.canvas.pixels, disc.canvas.pixels);
        EXPECT_EQ(s.r.PenColour(), 0u);
    }
}

// A 3x3 image centred at (0,0) starts at (-1,-1): only its lower right 2x2
// is drawn. Alpha 128 moves 100 towards 200 by (12800 + 50 + 128) >> 8 = 50.
TEST(ScanRasterizerTest, ImagesAreCutToTheClipAndBlendedOrMasked) {
    const uint32_t d = 0x40646464;  // bytes 100, 100, 100, alpha 0x40
    const uint32_t s = 0x80C8C8C8;  // bytes 200, alpha 128
    const std::vector<uint32_t> pixels{1, 1, 1, 1, s, 0xFF0000FF, 1, 0x00FF0000, s};
    Scene blended(4, 4, d);
    const ImageView plain{3, 3, 0, kImageFormat32, pixels.data(), nullptr};
    blended.r.DrawImage(0, 0, &plain);
    EXPECT_EQ(blended.canvas.At(0, 0), 0x40969696u);  // 150, alpha kept
    EXPECT_EQ(blended.canvas.At(1, 0), 0x400000FFu);  // opaque red
    EXPECT_EQ(blended.canvas.At(0, 1), d);            // transparent
    EXPECT_EQ(blended.canvas.At(2, 0), d);
    EXPECT_EQ(blended.canvas.At(0, 2), d);

    const std::vector<uint32_t> mask(9, 0x00FFFF00);
    const std::vector<uint32_t> uniform(9, s);
    const ImageView masked{3, 3, 0, kImageFormat32, uniform.data(), mask.data()};
    Scene m(4, 4, 0xAABBCCDD);
    m.r.DrawImage(3, 3, &masked);  // rows and columns 2..4, cut at 3
    EXPECT_EQ(m.canvas.At(2, 2), 0xAAC8C8DDu);
    EXPECT_EQ(m.canvas.At(3, 3), 0xAAC8C8DDu);
    EXPECT_EQ(m.canvas.At(1, 1), 0xAABBCCDDu);
}

TEST(ScanRasterizerTest, BlitImageShowsTheDefaultDotForAMissingImage) {
    RasterCanvas canvas(7, 7, kPaper);
    BlitImage(canvas.target, ClipBounds{0, 6, 0, 6}, 3, 3, nullptr);
    const std::map<uint32_t, char> legend{{kPaper, 'W'}, {0, '#'}, {0x80808080, 'g'}};
    EXPECT_EQ(
        canvas.Picture(0, 0, 6, 6, legend),
        (Picture{"WWWWWWW", "WWg#gWW", "Wg###gW", "W#####W", "Wg###gW", "WWg#gWW", "WWWWWWW"}));
}

TEST(ScanRasterizerTest, ATargetWithoutPixelsDrawsNothing) {
    RasterTarget empty;
    empty.width = 40;
    empty.height = 30;
    empty.stride = 160;
    ScanRasterizer r;
    r.AttachSurface(&empty);
    FillStyle style;
    Lists ring({{1, 1, 30, 2, 20, 25, 1, 1}});
    r.SetColour(kBody);
    EXPECT_EQ(r.DrawLine(0, 0, 10, 10, kBody, kEdge), 0);
    r.DrawThickLine(0, 0, 10, 10, 7, kBody, kEdge, 1);
    r.DrawCircle(10, 10, 3);
    r.FillCircle(10, 10, 3);
    r.FillRect(0, 0, 5, 5, kBody);
    r.DrawImage(10, 10, nullptr);
    r.FillPolygonsCrossing(ring.Set(), style);
    EXPECT_EQ(r.FillPolygons(ring.Set(), style), 0);
    r.Clear(kBody);
}

TEST(ScanRasterizerTest, BlitBoundsPastTheTargetAreCutToIt) {
    RasterCanvas canvas(4, 4, kPaper);
    canvas.pixels.push_back(kPaper);  // one guard pixel after the last row
    canvas.target.pixels = canvas.pixels.data();
    const std::vector<uint32_t> black(9, 0xFF000000);
    const ImageView image{3, 3, 0, kImageFormat32, black.data(), nullptr};
    BlitImage(canvas.target, ClipBounds{-10, 100, -10, 100}, 3, 3, &image);
    EXPECT_EQ(canvas.pixels.back(), kPaper);
    EXPECT_EQ(canvas.At(3, 3), 0xFF000000u);
    EXPECT_EQ(canvas.At(1, 1), kPaper);
}

TEST(ScanRasterizerTest, ClearFillsTheWholeTargetAndTheDepthBufferClearsToFar) {
    Scene s(6, 4);
    s.r.DrawLineDepth(0, 0, 5, 0, kBody, kBody, 1);
    s.r.Clear(kEdge);
    EXPECT_EQ(s.canvas.pixels, std::vector<uint32_t>(24, kEdge));
    s.r.ClearDepthBuffer();
    EXPECT_EQ(s.canvas.depth, std::vector<uint32_t>(24, 0xFFFFFFFFu));
}

}  // namespace

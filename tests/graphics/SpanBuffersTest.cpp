/*
 * Exercises the scan rasteriser from routine selection to drawn pixels. One test replays sequences
 * of mode changes and compares the installed routines; two others check row comparison and
 * bilinear sampling on their own. The last two draw: walkers, or the test itself, store the left
 * and right end of a row in the span buffers, and a filler reads them to colour a canvas. The
 * surface, the depth buffer and the span buffers are set up before a filler runs.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/RasterCanvas.h"
#include "graphics/ScanRasterizer.h"

namespace {

using R = SpanRoutine;

struct Installed {
    R walker, clippedWalker, filler, clippedFiller;
    int32_t textureMode;
    bool crossing;
    bool operator==(const Installed&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and prints failures through it
// instead of as raw bytes.
void PrintTo(const Installed& s, std::ostream* os) {
    *os << "walkers " << int(s.walker) << "/" << int(s.clippedWalker) << " fillers "
        << int(s.filler) << "/" << int(s.clippedFiller) << " texture " << s.textureMode
        << (s.crossing ? " crossing" : "");
}

Installed Read(const ScanRasterizer& r) {
    return {r.Walker(),      r.ClippedWalker(), r.SpanFiller(), r.ClippedSpanFiller(),
            r.TextureMode(), r.CrossingMode()};
}

constexpr Installed kFlat{
    R::kWalkEdge, R::kWalkEdgeClipped, R::kFillSpansFlat, R::kFillSpansFlatClipped, 0, false};

TEST(SpanBuffersTest, FillModeSequences) {
    struct Case {
        const char* name;
        bool crossingLists;  // CreateCrossingLists last, else CreateSpanBuffers
        // Mode 9 turns bilinear filtering on like the {-1, 1} step; either way the filler changes
        // only with the next mode 2.
        std::vector<std::pair<int32_t, int32_t>> steps;  // {mode, 0} or {-1, bilinear flag}
        Installed expected;
    };
    const Installed texturedNearest{R::kWalkEdgeUV,
                                    R::kWalkEdgeUVClipped,
                                    R::kFillSpansTextured,
                                    R::kFillSpansTexturedClipped,
                                    1,
                                    false};
    const Installed none{R::kNone, R::kNone, R::kNone, R::kNone, 0, true};
    // Mode 0 sets the texture mode, as the crossing case with 0, 3, 4 and 5 shows, and mode 2 then
    // installs the routines for it. Mode 4 replaces just the unclipped filler; the clipped one
    // stays flat or textured. Switching storage by 7 or 8 also resets the texture mode to 0.
    const Case cases[] = {
        {"fresh span buffers", false, {}, kFlat},
        {"2 before 0 changes nothing", false, {{2, 0}}, kFlat},
        {"4 then 5 without texture is flat again", false, {{4, 0}, {5, 0}}, kFlat},
        {"4 alone is translucent",
         false,
         {{4, 0}},
         {R::kWalkEdge, R::kWalkEdgeClipped, R::kFillSpansTranslucent, R::kFillSpansFlatClipped, 0,
          false}},
        {"0 then 2 is textured", false, {{0, 0}, {2, 0}}, texturedNearest},
        {"bilinear after 2 waits for the next 2",
         false,
         {{0, 0}, {2, 0}, {-1, 1}},
         texturedNearest},
        {"bilinear then 2 again",
         false,
         {{0, 0}, {2, 0}, {9, 0}, {2, 0}},
         {R::kWalkEdgeUV, R::kWalkEdgeUVClipped, R::kFillSpansBilinear,
          R::kFillSpansBilinearClipped, 1, false}},
        {"modulated with alpha",
         false,
         {{0, 0}, {2, 0}, {3, 0}, {4, 0}},
         {R::kWalkEdgeUV, R::kWalkEdgeUVClipped, R::kFillSpansModulatedAlpha,
          R::kFillSpansTexturedClipped, 2, false}},
        {"textured with alpha",
         false,
         {{0, 0}, {2, 0}, {4, 0}},
         {R::kWalkEdgeUV, R::kWalkEdgeUVClipped, R::kFillSpansTexturedAlpha,
          R::kFillSpansTexturedClipped, 1, false}},
        {"1 drops the texture", false, {{0, 0}, {2, 0}, {1, 0}}, kFlat},
        {"6 and unknown modes do nothing", false, {{6, 0}, {11, 0}, {-7, 0}}, kFlat},
        {"crossing lists clear the routines", true, {}, none},
        {"crossing: 0 then 2 keeps the routines null",
         true,
         {{0, 0}, {2, 0}},
         {R::kNone, R::kNone, R::kNone, R::kNone, 1, true}},
        {"crossing: 3, 4 and 5 do nothing",
         true,
         {{0, 0}, {3, 0}, {4, 0}, {5, 0}},
         {R::kNone, R::kNone, R::kNone, R::kNone, 1, true}},
        {"7 switches to span buffers", true, {{0, 0}, {7, 0}}, kFlat},
        {"8 switches back to crossing lists", false, {{0, 0}, {8, 0}}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRasterizer r;
        if (c.crossingLists) {
            r.CreateCrossingLists(4);
        } else {
            r.CreateSpanBuffers(4);
        }
        for (auto [mode, flag] : c.steps) {
            if (mode == -1) {
                r.SetBilinear(static_cast<uint8_t>(flag));
            } else {
                r.SetFillMode(mode, 0);
            }
        }
        EXPECT_EQ(Read(r), c.expected);
    }
}

TEST(SpanBuffersTest, CompareRowsRoundsBothValues) {
    struct Case {
        int32_t a, b;
        int expected;
    };
    // The row is (v + 0x8000) >> 16, so 0x37FFF gives 3 and 0x38000 gives 4. The result is 1 when
    // the first row comes before the second, -1 when they are equal and 0 when it comes after,
    // unlike the usual three-way comparison.
    const Case cases[] = {
        {3 << 16, 4 << 16, 1},
        {(4 << 16) - 0x8001, (4 << 16) - 0x8000, 1},   // rows 3 and 4
        {(4 << 16) - 0x8000, (4 << 16) + 0x7FFF, -1},  // both row 4
        {5 << 16, 4 << 16, 0},
        {-0x8001, 0, 1},  // row -1 before row 0
    };
    ScanRasterizer r;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(r.CompareRows(&c.a, &c.b), c.expected);
    }
}

// 2 x 2 texels; at (1,0) exactly the texel comes back with byte 3 cleared;
// half-way between (0,0) and (1,0) each byte is the truncated mean.
TEST(SpanBuffersTest, SampleBilinearAtTexelsAndBetween) {
    const std::vector<uint32_t> texels{0xFF102030, 0x80405060, 0x11111111, 0x22222222};
    ScanRasterizer r;
    // A width of 3 is refused here. The accepted texture is stored row by row, so (1, 0) is the
    // second texel and (0, 1) the third.
    ASSERT_FALSE(r.SetTexture(texels.data(), 3, 2));
    ASSERT_TRUE(r.SetTexture(texels.data(), 2, 2));
    EXPECT_EQ(r.SampleBilinear(1 << 16, 0), 0x00405060u);
    EXPECT_EQ(r.SampleBilinear(0, 1 << 16), 0x00111111u);
    EXPECT_EQ(r.SampleBilinear(3 << 16, 2 << 16), 0x00405060u);  // coordinates wrap
    EXPECT_EQ(r.SampleBilinear(0x8000, 0), 0x00283848u);
}

// Left edge x = 2 walked upwards from row 4, right edge x = 2 -> 8 walked
// downwards from row 1: rows 1..4 span from 2 to 2, 4, 6, 8. Depth 5 (16.16)
// beats the cleared buffer but not the 1 stored on row 3.
TEST(SpanBuffersTest, WalkersAndFlatFillerDrawDepthTestedSpans) {
    RasterCanvas canvas(10, 6);
    for (int32_t x = 0; x < 10; ++x) canvas.depth[3 * 10 + x] = 1;
    ScanRasterizer r;
    r.AttachSurface(&canvas.target);
    r.SetDepthBuffer(canvas.depth.data());
    r.CreateSpanBuffers(6);
    r.SetFillColour(0xFF0000FF);
    EdgeWalk left;
    left.startRow = 4;
    // Three steps visit four rows, 4 up to 1, both ends included; the right edge moves by (8 - 2)
    // / 3 = 2 per row.
    left.rowCount = 3;
    left.x0 = left.x1 = 2;
    left.z0 = left.z1 = 5;
    EdgeWalk right = left;
    right.startRow = 1;
    right.x1 = 8;
    r.RunWalker(left, 1, false);
    r.RunWalker(right, 0, false);
    EXPECT_EQ(r.LeftSpans()[1].x, 2 << 16);
    EXPECT_EQ(r.RightSpans()[4].x, 8 << 16);
    // A span includes both end columns: row 2 runs from 2 to 4 and draws three pixels. Row 1,
    // whose ends coincide, draws nothing, and row 3 fails against the stored depth of 1.
    r.RunSpanFiller(1, 4, false);
    const std::map<uint32_t, char> legend{{0, '.'}, {0xFF0000FF, 'F'}};
    EXPECT_EQ(canvas.Picture(0, 0, 9, 5, legend),
              (std::vector<std::string>{"..........", "..........", "..FFF.....", "..........",
                                        "..FFFFFFF.", ".........."}));
    EXPECT_EQ(canvas.DepthAt(4, 4), 5u << 16);
}

// The translucent filler keeps about 31 % of the destination: per byte
// c + ((m + (m >> 8) + 128) >> 8), m = (d - c) * 80; 0 over 255 gives 80.
TEST(SpanBuffersTest, TranslucentAndClippedFillers) {
    RasterCanvas canvas(6, 3, 0x77FFFFFF);
    ScanRasterizer r;
    r.AttachSurface(&canvas.target);
    r.SetDepthBuffer(canvas.depth.data());
    r.CreateSpanBuffers(3);
    r.SetFillColour(0xFF000000);
    r.LeftSpans()[1].x = -3 << 16;
    r.RightSpans()[1].x = 2 << 16;
    // Mode 4 affects the unclipped filler only, so the clipped run further down still draws flat.
    // For 0 over 255, m = 20400 and (20400 + 79 + 128) >> 8 = 80 = 0x50; the top byte 0x77 is
    // kept.
    r.SetFillMode(4, 0);
    r.RunSpanFiller(1, 1, false);  // the unclipped filler leaves off-target pixels alone
    EXPECT_EQ(canvas.At(0, 1), 0x77505050u);
    EXPECT_EQ(canvas.At(2, 1), 0x77505050u);
    EXPECT_EQ(canvas.At(3, 1), 0x77FFFFFFu);
    r.SetFillColour(0xFF0000FF);
    // The left end lies right of the right end and off the target; the filler still covers 4 to 9,
    // cut at column 5.
    r.LeftSpans()[2].x = 9 << 16;
    r.RightSpans()[2].x = 4 << 16;
    r.RunSpanFiller(2, 2, true);  // flat, clipped to columns 4..5
    EXPECT_EQ(canvas.At(3, 2), 0x77FFFFFFu);
    EXPECT_EQ(canvas.At(4, 2), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(5, 2), 0xFF0000FFu);
}

}  // namespace

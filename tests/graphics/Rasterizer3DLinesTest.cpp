// The depth-tested outline lines of the 3D rasteriser: clipping, the solid
// and anti-aliased cases, the depth offset, and the face-id rule of the
// outline pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Mesh3DFixture.h"
#include "Raster3DScene.h"
#include "graphics/Rasterizer3D.h"

namespace {

constexpr uint32_t kLineRed = 0x000000FF;
constexpr uint32_t kLineGreen = 0x0000FF00;
constexpr uint32_t kLineBlue = 0x00FF0000;

TEST(Rasterizer3DLines, ClippingMovesEndsAndDepthsOntoTheBorder) {
    Scene s(12, 8);
    struct Case {
        const char* name;
        int32_t in[6];  // x0, y0, depth0, x1, y1, depth1
        bool inside;
        int32_t out[6];
    };
    const Case cases[] = {
        // Halfway to the far end: depth 10 of 0..20.
        {"left end moved to x 0", {-10, 5, 0, 10, 5, 20}, true, {0, 5, 10, 10, 5, 20}},
        {"inside untouched", {1, 1, 7, 9, 6, 9}, true, {1, 1, 7, 9, 6, 9}},
        // The inside first end is swapped behind the outside one.
        {"right end moved, ends swapped", {2, 2, 0, 22, 2, 40}, true, {11, 2, 18, 2, 2, 0}},
        // Onto x 0 (a third of the way: y 0, depth 4), then the lower end,
        // now the first, up to y 7 (x 4 - 4/8 truncates to 4, depth 11).
        {"above and left, then below", {-2, -4, 0, 4, 8, 12}, true, {4, 7, 11, 0, 0, 4}},
        {"wholly outside on one side", {-5, 1, 0, -1, 7, 0}, false, {}},
        {"outside across a corner", {-3, 2, 0, 2, -3, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t v[6];
        std::copy(c.in, c.in + 6, v);
        EXPECT_EQ(s.r.ClipLineToTarget(v[0], v[1], v[2], v[3], v[4], v[5]), c.inside);
        if (!c.inside) continue;
        EXPECT_EQ(std::vector<int32_t>(v, v + 6), std::vector<int32_t>(c.out, c.out + 6));
    }
}

// The red channel of each pixel of rows y0..y1, x 0..5, as numbers.
std::vector<std::vector<uint32_t>> RedRows(const Scene& s, int32_t y0, int32_t y1) {
    std::vector<std::vector<uint32_t>> rows;
    for (int32_t y = y0; y <= y1; ++y) {
        std::vector<uint32_t> row;
        for (int32_t x = 0; x < 6; ++x) row.push_back(s.At(x, y) & 0xFF);
        rows.push_back(row);
    }
    return rows;
}

TEST(Rasterizer3DLines, SolidAndAntiAliasedLinesOverTheDepthBuffer) {
    {
        // A horizontal line: ten solid pixels, depth stepping 1 a pixel.
        Scene s(12, 8);
        s.r.SetOutlineColour(kLineRed);
        s.r.DrawDepthLine(0, 5, 100, 9, 5, 109);
        EXPECT_EQ(s.Count(kLineRed), 10);
        EXPECT_EQ(s.At(9, 5), kLineRed);
        EXPECT_EQ(s.DepthAt(4, 5), 104u);
        // Entering from the left it is clipped to start at (0, 5).
        s.r.FillColour(0);
        s.r.ClearDepth(0xFF);
        s.r.DrawDepthLine(-10, 5, 100, 10, 5, 120);
        EXPECT_EQ(s.Count(kLineRed), 11);
        EXPECT_EQ(s.DepthAt(0, 5), 110u);
    }
    {
        // (0, 0)-(3, 10): y-major, gain 3 * 65536 / 10 = 19660 a row; the
        // accumulator wraps on rows 4 and 7. Each inner row blends a pair
        // with weights 255 - a and a (a its high byte); rows 0 and 10 solid.
        Scene s(6, 11);
        s.r.SetOutlineColour(kLineRed);
        s.r.DrawDepthLine(0, 0, 0, 3, 10, 100);
        const std::vector<std::vector<uint32_t>> expected = {
            {255, 0, 0, 0, 0, 0},  {179, 76, 0, 0, 0, 0}, {102, 153, 0, 0, 0, 0},
            {25, 230, 0, 0, 0, 0}, {0, 204, 51, 0, 0, 0}, {0, 128, 127, 0, 0, 0},
            {0, 51, 204, 0, 0, 0}, {0, 0, 230, 25, 0, 0}, {0, 0, 153, 102, 0, 0},
            {0, 0, 76, 179, 0, 0}, {0, 0, 0, 255, 0, 0},
        };
        EXPECT_EQ(RedRows(s, 0, 10), expected);
        EXPECT_EQ(s.DepthAt(1, 4), 40u);  // depth steps 10 a row
        // The x-major mirror image blends pairs down the columns.
        Scene t(11, 6);
        t.r.SetOutlineColour(kLineRed);
        t.r.DrawDepthLine(10, 3, 0, 0, 0, 100);
        EXPECT_EQ(t.At(1, 0) & 0xFF, 179u);
        EXPECT_EQ(t.At(1, 1) & 0xFF, 76u);
        EXPECT_EQ(t.At(0, 0), kLineRed);
        EXPECT_EQ(t.At(10, 3), kLineRed);
    }
}

TEST(Rasterizer3DLines, DepthTestAndOffsetDecideWhatIsDrawn) {
    struct Case {
        const char* name;
        uint32_t stored;
        int32_t depth;
        float offset2;
        bool inverse;
        int32_t drawn;
    };
    // A diagonal of 6 solid pixels and a steep line of 2 solid + 2 x 4
    // blended ones, all at one depth against a uniform stored depth.
    const Case cases[] = {
        {"behind the stored depth: nothing", 5 << 16, 6 << 16, 0.0f, false, 0},
        {"on the stored depth: only the blended pixels", 5 << 16, 5 << 16, 0.0f, false, 8},
        {"on it with offset 2 of half a unit: all", 5 << 16, 5 << 16, 0.5f, false, 16},
        {"inverse, nearer (larger): all", 100, 200, 0.0f, true, 16},
        {"inverse, behind: nothing", 300, 200, 0.0f, true, 0},
        {"inverse, equal with the offset: all", 200, 200, 0.5f, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(12, 8, 1);
        s.r.ClearIdBuffers(255);
        std::fill(s.depth.begin(), s.depth.end(), c.stored);
        RenderState3D state;
        state.depthOffsetOn = c.offset2 != 0.0f;
        state.depthOffset2 = c.offset2;
        s.r.SetDrawSwitches(state);
        s.r.SetOutlineColour(kLineRed);
        if (c.inverse) {
            s.r.DrawInverseDepthLineWithIds(0, 0, c.depth, 5, 5, c.depth);
            s.r.DrawInverseDepthLineWithIds(8, 0, c.depth, 10, 5, c.depth);
        } else {
            s.r.DrawDepthLine(0, 0, c.depth, 5, 5, c.depth);
            s.r.DrawDepthLine(8, 0, c.depth, 10, 5, c.depth);
        }
        int32_t drawn = 0;
        for (uint32_t p : s.colour) drawn += p != 0 ? 1 : 0;
        EXPECT_EQ(drawn, c.drawn);
        for (size_t i = 0; i < s.colour.size(); ++i) {
            if (s.colour[i] == 0) {
                ASSERT_EQ(s.depth[i], c.stored);
            }
        }
    }
}

TEST(Rasterizer3DLines, OutlinesOfFacesWithIdsStopAtNearbyFacesOfOtherObjects) {
    // Face B (x 6..11) lies a hair nearer than face A (x 1..10) and is drawn
    // first; A's flagged top edge, pulled half a unit forward by the depth
    // offset, passes the depth test over B too. With ids it is drawn over
    // B only when its priority (A's 20 + step 1) is below B's.
    struct Case {
        const char* name;
        FillMode mode;
        uint8_t priorityB;
        int32_t overB;  // outline pixels on row 1 over B (x 6..10)
    };
    const Case cases[] = {
        {"no ids (mode 0)", FillMode::kAffine, 20, 5},
        {"ids, B's priority below the outline's", FillMode::kWithIds, 20, 0},
        {"ids, B's priority equal to the outline's", FillMode::kWithIds, 21, 0},
        {"ids, B's priority lower", FillMode::kWithIds, 25, 5},
        {"inverse ids, B's priority below", FillMode::kInverseWithIds, 20, 0},
        {"inverse ids, B's priority lower", FillMode::kInverseWithIds, 25, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool inverse = c.mode == FillMode::kInverseWithIds;
        Scene s(12, 8, 1);
        s.r.ClearIdBuffers(255);
        if (inverse) s.r.ClearDepth(0);
        RenderState3D state;
        state.fillMode = static_cast<int32_t>(c.mode);
        state.inverseDepth = inverse;
        state.outlines = true;
        state.depthOffsetOn = true;
        state.depthOffset2 = 0.5f;
        state.priorityStep = 1;
        state.priority = c.priorityB;
        s.r.SetDrawSwitches(state);
        s.r.SetFaceColour(kLineBlue);
        Fill(s, c.mode, {Sv(6, 0, 9.99f), Sv(11, 0, 9.99f), Sv(11, 6, 9.99f), Sv(6, 6, 9.99f)});
        state.priority = 20;
        s.r.SetDrawSwitches(state);
        s.r.SetFaceColour(kLineRed);
        s.r.SetOutlineColour(kLineGreen);
        std::vector<ScreenVertex> a = {Sv(1, 1), Sv(10, 1), Sv(10, 5), Sv(1, 5)};
        a[0].edgeFlag = 1;  // the top edge only
        Fill(s, c.mode, a);
        int32_t overA = 0, overB = 0;
        for (int32_t x = 1; x <= 10; ++x) {
            (x < 6 ? overA : overB) += s.At(x, 1) == kLineGreen ? 1 : 0;
        }
        EXPECT_EQ(overA, 5);
        EXPECT_EQ(overB, c.overB);
        EXPECT_EQ(s.At(3, 2), kLineRed);   // A's fill below its outline
        EXPECT_EQ(s.At(8, 2), kLineBlue);  // B stays in front
        if (c.mode != FillMode::kAffine) {
            EXPECT_EQ(s.r.Priorities()[1 * 12 + 3], 21);  // written by the outline
            EXPECT_EQ(s.r.Priorities()[2 * 12 + 3], 20);  // A's fill
        }
    }
}

TEST(Rasterizer3DLines, DrawFacesOutlinesFlaggedEdgesInTheFaceOutlineColour) {
    // A square 10 ahead filling most of a 16 x 16 target; only its first
    // vertex carries an edge flag, so only the edge from it is outlined.
    TestMesh mesh;
    mesh.positions = {{-2, 2, 10, 0}, {2, 2, 10, 0}, {2, -2, 10, 0}, {-2, -2, 10, 0}};
    TestFaces faces;
    faces.perFace = 4;
    faces.indices = {0, 1, 2, 3};
    faces.edgeFlags = {1, 0, 0, 0};
    const uint32_t fill = kLineRed, outline = kLineGreen;
    for (bool outlines : {false, true}) {
        SCOPED_TRACE(outlines ? "outlines" : "no outlines");
        Scene s(16, 16);
        FlaggedStream stream = faces.Stream();
        stream.faceColours = &fill;
        stream.outlineColours = &outline;
        RenderState3D state;
        state.outlines = outlines;
        state.depthOffsetOn = true;
        state.depthOffset2 = 0.5f;
        s.r.DrawFaces(mesh.Arrays(), stream, state, 1);
        int32_t green = 0, greenOffTop = 0;
        int32_t top = 16;
        for (int32_t y = 0; y < 16 && top == 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                if (s.At(x, y) != 0) top = y;
            }
        }
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                if (s.At(x, y) != kLineGreen) continue;
                ++green;
                greenOffTop += y != top ? 1 : 0;
            }
        }
        EXPECT_EQ(green > 0, outlines);
        EXPECT_EQ(greenOffTop, 0);  // the flagged top edge only
        EXPECT_GT(s.Count(kLineRed), 40);
    }
}

}  // namespace

// Pixel tests of the 3D rasteriser's scan conversion, span routines, draw
// entry points and concave outlines, against exact pictures where the
// integer arithmetic fixes every pixel and against a small double-precision
// reference rasteriser elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Mesh3DFixture.h"
#include "Raster3DScene.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "support/CountingAllocator.h"

namespace {

constexpr uint32_t kRed = 0x000000FF;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kBlue = 0x00FF0000;
constexpr uint32_t kEmpty = 0x00000000;

TEST(Rasterizer3DScan, TriangleCoversBothEndsOfEveryRowAndLeavesItsBottomRowEmpty) {
    Scene s(8, 8);
    RenderState3D state;
    s.r.SetDrawSwitches(state);
    s.r.SetFaceColour(kRed);
    Fill(s, FillMode::kAffine, {Sv(1, 1), Sv(6, 1), Sv(1, 6)});
    EXPECT_EQ(s.Picture(), Lines({"........", ".######.", ".#####..", ".####...", ".###....",
                                  ".##.....", "........", "........"}));
    EXPECT_EQ(s.DepthAt(3, 3), 10u * 65536u);
    EXPECT_EQ(s.DepthAt(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(s.r.RowTop(), 8);  // the row range is back to (height, 0)
    EXPECT_EQ(s.r.RowBottom(), 0);
}

TEST(Rasterizer3DScan, ConvexPolygonWithEitherWindingAndSlivers) {
    // A rectangle: the horizontal edges add nothing, the vertical ones bound
    // rows 1..4; either winding fills the same pixels.
    const std::string rect =
        Lines({"........", "..####..", "..####..", "..####..", "..####..", "........"});
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "counter-clockwise" : "clockwise");
        Scene s(8, 6);
        s.r.SetDrawSwitches(RenderState3D{});
        s.r.SetFaceColour(kRed);
        std::vector<ScreenVertex> v = {Sv(2, 1), Sv(5, 1), Sv(5, 4), Sv(2, 4)};
        if (reversed) v = {Sv(2, 1), Sv(2, 4), Sv(5, 4), Sv(5, 1)};
        Fill(s, FillMode::kAffine, v);
        EXPECT_EQ(s.Picture(), rect);
    }
    {
        // A right edge stepping 1.5 pixels a row: row 1 lies at x 2.5,
        // which rounds up to 3.
        Scene s(6, 3);
        s.r.SetDrawSwitches(RenderState3D{});
        s.r.SetFaceColour(kRed);
        Fill(s, FillMode::kAffine, {Sv(0, 0), Sv(1, 0), Sv(4, 2), Sv(0, 2)});
        EXPECT_EQ(s.Picture(), Lines({"##....", "####..", "#####."}));
    }
    // One row high (every edge horizontal), and one pixel wide.
    Scene s(8, 6);
    s.r.SetDrawSwitches(RenderState3D{});
    s.r.SetFaceColour(kRed);
    Fill(s, FillMode::kAffine, {Sv(1, 2), Sv(6, 2), Sv(3, 2)});
    Fill(s, FillMode::kAffine, {Sv(4, 0), Sv(4, 5), Sv(4, 3)});
    EXPECT_EQ(s.Count(kRed), 0);
}

TEST(Rasterizer3DScan, EdgeEnteringFromAboveStartsAdvancedByTheRowsCut) {
    Scene s(16, 16);
    s.r.WalkEdgeForTest(Sv(0, -5, 1.0f), Sv(10, 5, 3.0f));
    const EdgeEntry* right = s.r.RightEdges();
    // dx one pixel per row, depth 0.2 per row: row 0 is five steps in.
    for (int32_t row = 0; row <= 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(right[row].x, (5 + row) << 16);
        EXPECT_EQ(right[row].depth, 65536 + (5 + row) * 13107);
    }
    EXPECT_EQ(right[6].x, 0);  // nothing past the lower end
    EXPECT_EQ(s.r.LeftEdges()[0].x, 0);
    // An edge wholly above the target writes nothing.
    s.r.WalkEdgeForTest(Sv(3, -9), Sv(7, -2));
    EXPECT_EQ(right[0].x, 5 << 16);
}

TEST(Rasterizer3DScan, SpanWithinOnePixelAndSpansLeavingTheTargetAreClipped) {
    Scene s(8, 4);
    s.r.SetDrawSwitches(RenderState3D{});
    s.r.SetFaceColour(kRed);
    // Left and right x both round to pixel 3 on every row: nothing drawn.
    Fill(s, FillMode::kAffine, {Sv(3, 0), Sv(3, 3), Sv(3, 3), Sv(3, 0)});
    EXPECT_EQ(s.Count(kRed), 0);
    // A polygon far wider than the target fills it edge to edge.
    Fill(s, FillMode::kAffine, {Sv(-100, 1), Sv(100, 1), Sv(100, 2), Sv(-100, 2)});
    EXPECT_EQ(s.Picture(), Lines({"........", "########", "########", "........"}));
}

TEST(Rasterizer3DScan, AffineTextureStepsTexelsAcrossTheRow) {
    Scene s(9, 1 + 2);
    IndexTexture tex(4, 4);
    s.r.SetDrawSwitches(RenderState3D{});
    s.r.SetTexture(&tex.target);
    // u 0..1 across pixels 0..8: 16.16 texel u 0..3, stepped from the right.
    Fill(s, FillMode::kAffine,
         {Sv(0, 0, 5.0f, 0.0f, 0.0f), Sv(8, 0, 5.0f, 1.0f, 0.0f), Sv(8, 2, 5.0f, 1.0f, 0.0f),
          Sv(0, 2, 5.0f, 0.0f, 0.0f)});
    std::string row;
    for (int32_t x = 0; x < 9; ++x) row += static_cast<char>('0' + s.At(x, 1));
    EXPECT_EQ(row, "000111223");
}

TEST(Rasterizer3DScan, TextureCoordinatesClampOnOddSizesAndWrapOnPowersOfTwo) {
    struct Case {
        const char* name;
        int32_t w, h;
        float u0, u1, v;
        uint32_t firstU, lastU, texelV;
    };
    const Case cases[] = {
        // 100 wide: u clamped into [0.05, 0.95] -> texels 4 .. 94 (truncated).
        {"clamped u", 100, 64, 0.0f, 1.0f, 0.25f, 4, 94, 15},
        // 64 high: v lands on texel row 79, which the mask wraps to 15.
        {"wrapped v", 100, 64, 0.0f, 1.0f, 79.5f / 63.0f, 4, 94, 15},
        // 64 wide: u lands on texel 95, which the mask wraps to 31.
        {"wrapped u", 64, 64, 95.5f / 63.0f, 95.5f / 63.0f, 0.25f, 31, 31, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(40, 3);
        IndexTexture tex(c.w, c.h);
        s.r.SetDrawSwitches(RenderState3D{});
        s.r.SetTexture(&tex.target);
        Fill(s, FillMode::kAffine,
             {Sv(0, 0, 5.0f, c.u0, c.v), Sv(39, 0, 5.0f, c.u1, c.v), Sv(39, 2, 5.0f, c.u1, c.v),
              Sv(0, 2, 5.0f, c.u0, c.v)});
        EXPECT_EQ(s.At(0, 1) & 0xFF, c.firstU);
        EXPECT_EQ(s.At(39, 1) & 0xFF, c.lastU);
        EXPECT_EQ(s.At(20, 1) >> 8, c.texelV);
    }
}

TEST(Rasterizer3DSpans, BlendingMembersWeighTheFaceColourByDepth) {
    // The camera spans depths 1..5: 16.16 near 65536, span 262144.
    struct Case {
        const char* name;
        float z;
        bool fade, bands;
        uint32_t red;  // channel 0 over a black background
        bool depthWritten;
    };
    const Case cases[] = {
        {"fade at the near depth: solid", 1.0f, true, false, 255, true},
        {"fade at half the range: still solid", 2.9f, true, false, 255, true},
        {"fade at exactly half the range: weight 128", 3.0f, true, false, 128, true},
        {"fade at three quarters: weight 64", 4.0f, true, false, 64, true},
        {"band 0 (below 0.1 of the range): solid", 1.2f, false, true, 255, true},
        {"band 1: alpha 190", 3.0f, false, true, 190, true},
        {"beyond the last band: depth only", 5.5f, false, true, 0, true},
        {"global alpha 153", 3.0f, false, false, 153, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(6, 4);
        s.r.SetDepthRange(1.0f, 5.0f);
        const int32_t span = s.r.DepthSpan();
        const int32_t limits[3] = {s.r.NearDepth() + span / 10, s.r.NearDepth() + span * 3 / 4,
                                   s.r.NearDepth() + span};
        s.r.SetDepthBands(limits, 190, 190);
        RenderState3D state;
        state.blend = true;
        state.distanceFade = c.fade;
        state.depthBands = c.bands;
        state.alpha = 153;
        s.r.SetDrawSwitches(state);
        s.r.SetFaceColour(kRed);
        Fill(s, FillMode::kAffine, {Sv(0, 0, c.z), Sv(5, 0, c.z), Sv(5, 3, c.z), Sv(0, 3, c.z)});
        EXPECT_EQ(s.At(2, 1), c.red);
        EXPECT_EQ(s.DepthAt(2, 1), static_cast<uint32_t>(c.z * 65536.0f));
    }
}

TEST(Rasterizer3DSpans, NearerFacesWinWhicheverIsDrawnFirst) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        Scene s(8, 8);
        s.r.SetDrawSwitches(RenderState3D{});
        const std::vector<ScreenVertex> nearSq = {Sv(0, 0, 5.0f), Sv(5, 0, 5.0f), Sv(5, 5, 5.0f),
                                                  Sv(0, 5, 5.0f)};
        const std::vector<ScreenVertex> farSq = {Sv(2, 2, 9.0f), Sv(7, 2, 9.0f), Sv(7, 7, 9.0f),
                                                 Sv(2, 7, 9.0f)};
        for (int pass = 0; pass < 2; ++pass) {
            const bool drawNear = (pass == 0) == nearFirst;
            s.r.SetFaceColour(drawNear ? kRed : kBlue);
            Fill(s, FillMode::kAffine, drawNear ? nearSq : farSq);
            // The per-pixel mode agrees with the affine one on the order.
            Fill(s, FillMode::kPixelPerspective, drawNear ? nearSq : farSq);
        }
        EXPECT_EQ(s.At(3, 3), kRed);   // both cover it: the nearer
        EXPECT_EQ(s.At(6, 6), kBlue);  // only the far one
        EXPECT_EQ(s.At(7, 0), kEmpty);
        EXPECT_EQ(s.Count(kRed), 36);
    }
}

TEST(Rasterizer3DSpans, ModulatedTexelsAreMultipliedByTheColour) {
    Scene s(8, 4);
    std::vector<uint32_t> texel(4 * 4, 0x7F4080FFu);
    RasterTarget tex;
    tex.width = tex.height = 4;
    tex.pixels = texel.data();
    for (FillMode mode : {FillMode::kAffine, FillMode::kPixelPerspective}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RenderState3D state;
        state.useFixedColour = true;  // forces modulate on
        s.r.ClearDepth(0xFF);
        s.r.SetDrawSwitches(state);
        s.r.SetFaceColour(0x00FF8080u);
        s.r.SetTexture(&tex);
        Fill(s, mode,
             {Sv(0, 0, 3.0f, 0, 0), Sv(7, 0, 3.0f, 1, 0), Sv(7, 3, 3.0f, 1, 1),
              Sv(0, 3, 3.0f, 0, 1)});
        // Channels 0xFF*0x80>>8, 0x80*0x80>>8, 0x40*0xFF>>8; byte 3 kept.
        EXPECT_EQ(s.At(3, 1), 0x7F3F407Fu);
    }
}

// The double-precision reference: a camera-space triangle projected like
// the rasteriser's perspective camera (without rounding), covering the
// pixel points inside it; depth and u, v interpolated perspective-correctly.
struct Reference {
    struct P {
        double x, y, w, uw, vw;  // screen x, y; 1/z; u/z; v/z
    };
    // rounded: the screen vertices on whole pixels, as the rasteriser puts
    // them, so that only the interpolation differs.
    Reference(const Rasterizer3D& r, const ClipVertex t[3], bool rounded = false) {
        for (int i = 0; i < 3; ++i) {
            const double w = 1.0 / t[i].z;
            double x = r.Focal() * t[i].x * w + r.Width() * 0.5;
            double y = r.Height() - (r.Focal() * t[i].y * w + r.Height() * 0.5);
            if (rounded) {
                x = std::floor(x + 0.5);
                y = std::floor(y + 0.5);
            }
            p[i] = {x, y, w, t[i].u * w, t[i].v * w};
        }
    }
    // Barycentric weights of the point; false outside.
    bool Weights(double x, double y, double b[3]) const {
        const double area =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        if (area == 0) return false;
        for (int i = 0; i < 3; ++i) {
            const P& a = p[(i + 1) % 3];
            const P& c = p[(i + 2) % 3];
            b[i] = ((c.x - a.x) * (y - a.y) - (x - a.x) * (c.y - a.y)) / area;
        }
        return b[0] >= 0 && b[1] >= 0 && b[2] >= 0;
    }
    bool Covers(int32_t x, int32_t y) const {
        double b[3] = {0, 0, 0};
        return Weights(x, y, b);
    }
    double Depth(int32_t x, int32_t y) const {
        double b[3] = {0, 0, 0};
        Weights(x, y, b);
        return 1.0 / (b[0] * p[0].w + b[1] * p[1].w + b[2] * p[2].w);
    }
    void Uv(int32_t x, int32_t y, double& u, double& v) const {
        double b[3] = {0, 0, 0};
        Weights(x, y, b);
        const double z = Depth(x, y);
        u = (b[0] * p[0].uw + b[1] * p[1].uw + b[2] * p[2].uw) * z;
        v = (b[0] * p[0].vw + b[1] * p[1].vw + b[2] * p[2].vw) * z;
    }
    P p[3];
};

// Draws camera-space triangles through DrawFaces (positions taken as they
// are), one colour per face, with a texture on every face when given.
// Every fill mode that writes colour, with the switches it needs: the
// inverse-depth switch, attach mode 1 for the id buffers.
struct ColourMode {
    FillMode mode;
    bool inverse;
    int32_t attach;
};
const ColourMode kColourModes[] = {
    {FillMode::kAffine, false, 0},           {FillMode::kRowPerspective, false, 0},
    {FillMode::kPixelPerspective, false, 0}, {FillMode::kPixelPerspective, true, 0},
    {FillMode::kByDistance, false, 0},       {FillMode::kWithIds, false, 1},
    {FillMode::kInverseDepth, true, 0},      {FillMode::kInverseWithIds, true, 1},
};

void DrawTriangles(Scene& s, const std::vector<ClipVertex>& v, const std::vector<uint32_t>& colours,
                   FillMode mode, const RasterTarget* texture = nullptr, bool inverse = false) {
    TestMesh mesh;
    TestFaces faces;
    for (const ClipVertex& c : v) {
        faces.indices.push_back(static_cast<int32_t>(mesh.positions.size()));
        faces.texIndices.push_back(static_cast<int32_t>(mesh.texCoords.size()));
        mesh.positions.push_back({c.x, c.y, c.z, 0});
        mesh.texCoords.push_back({c.u, c.v});
    }
    if (texture != nullptr) faces.textures.assign(colours.size(), *texture);
    FlaggedStream stream = faces.Stream();
    stream.faceColours = colours.data();
    RenderState3D state;
    state.fillMode = static_cast<int32_t>(mode);
    state.inverseDepth = inverse;
    if (inverse) s.r.ClearDepth(0);  // larger is nearer
    s.r.DrawFaces(mesh.Arrays(), stream, state, static_cast<int32_t>(colours.size()));
}

TEST(Rasterizer3DReference, CoverageMatchesWithinOnePixelOnEdges) {
    const std::vector<ClipVertex> tris = {{-3.0f, -2.0f, 8.0f}, {4.0f, -1.0f, 12.0f},
                                          {0.5f, 3.0f, 9.0f},   {-6.0f, 1.0f, 20.0f},
                                          {-1.0f, 6.0f, 14.0f}, {-5.0f, 5.0f, 10.0f}};
    for (const ColourMode& m : kColourModes) {
        SCOPED_TRACE(static_cast<int>(m.mode));
        SCOPED_TRACE(m.inverse ? "inverse depth" : "linear depth");
        Scene s(64, 48, m.attach);
        DrawTriangles(s, tris, {kRed, kGreen}, m.mode, nullptr, m.inverse);
        int32_t covered = 0;
        for (int t = 0; t < 2; ++t) {
            const Reference ref(s.r, &tris[static_cast<size_t>(3 * t)]);
            const uint32_t colour = t == 0 ? kRed : kGreen;
            for (int32_t y = 0; y < 48; ++y) {
                for (int32_t x = 0; x < 64; ++x) {
                    const bool inside = ref.Covers(x, y);
                    covered += inside ? 1 : 0;
                    if (inside == (s.At(x, y) == colour)) continue;
                    // A difference must lie within a pixel of the edge.
                    bool nearEdge = false;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx)
                            nearEdge |= ref.Covers(x + dx, y + dy) != inside;
                    }
                    EXPECT_TRUE(nearEdge) << "triangle " << t << " pixel " << x << "," << y;
                }
            }
        }
        EXPECT_GT(covered, 300);
    }
}

TEST(Rasterizer3DReference, InterpenetratingTrianglesKeepTheNearerSurfacePerPixel) {
    // Two triangles crossing each other in depth along a slanted line.
    const std::vector<ClipVertex> tris = {{-4.0f, -3.0f, 6.0f}, {4.0f, -3.0f, 14.0f},
                                          {0.0f, 4.0f, 10.0f},  {-4.0f, -2.0f, 14.0f},
                                          {4.0f, -2.0f, 6.0f},  {0.0f, 3.5f, 10.0f}};
    for (const ColourMode& m : kColourModes) {
        SCOPED_TRACE(static_cast<int>(m.mode));
        SCOPED_TRACE(m.inverse ? "inverse depth" : "linear depth");
        const FillMode mode = m.mode;
        Scene s(64, 48, m.attach);
        DrawTriangles(s, tris, {kRed, kGreen}, m.mode, nullptr, m.inverse);
        const Reference a(s.r, &tris[0]);
        const Reference b(s.r, &tris[3]);
        int32_t checked = 0;
        for (int32_t y = 1; y < 47; ++y) {
            for (int32_t x = 1; x < 63; ++x) {
                bool interior = true;
                for (int d = -1; d <= 1; ++d) {
                    interior &= a.Covers(x + d, y) && b.Covers(x + d, y) && a.Covers(x, y + d) &&
                                b.Covers(x, y + d);
                }
                // Depth interpolated affinely (along the rows, for the
                // per-row path) strays from the true depth by up to a
                // couple of units here: compare where the surfaces are
                // clearly apart.
                const bool affineDepth = mode == FillMode::kAffine || mode == FillMode::kWithIds ||
                                         mode == FillMode::kRowPerspective;
                const double margin = affineDepth ? 2.0 : 0.1;
                if (!interior || std::fabs(a.Depth(x, y) - b.Depth(x, y)) < margin) continue;
                ++checked;
                EXPECT_EQ(s.At(x, y), a.Depth(x, y) < b.Depth(x, y) ? kRed : kGreen)
                    << x << "," << y;
            }
        }
        EXPECT_GT(checked, 100);
    }
}

TEST(Rasterizer3DReference, PerPixelPerspectiveTexturesWithinOneTexel) {
    // A floor-like triangle receding from depth 6 to 30 with u, v 0..1,
    // wholly on screen.
    IndexTexture tex(64, 64);
    const std::vector<ClipVertex> tri = {{-2.5f, -2.0f, 6.0f, 0.0f, 0.0f},
                                         {2.5f, -2.0f, 6.0f, 1.0f, 0.0f},
                                         {0.0f, -2.0f, 30.0f, 0.5f, 1.0f}};
    Scene s(64, 48);
    DrawTriangles(s, tri, {kRed}, FillMode::kPixelPerspective, &tex.target);
    const Reference ref(s.r, tri.data(), true);
    int32_t checked = 0;
    for (int32_t y = 0; y < 48; y += 3) {
        for (int32_t x = 0; x < 64; x += 3) {
            if (!ref.Covers(x - 1, y) || !ref.Covers(x + 1, y) || !ref.Covers(x, y - 1) ||
                !ref.Covers(x, y + 1)) {
                continue;
            }
            double u, v, u1, v1;
            ref.Uv(x, y, u, v);
            ref.Uv(x + 1, y, u1, v1);
            // One texel of truncation, plus what half a pixel moves: a
            // span's end values belong to the edge's exact x, not its pixel.
            const double slackU = 1.0 + 0.5 * std::fabs(u1 - u) * 63;
            const double slackV = 1.0 + 0.5 * std::fabs(v1 - v) * 63;
            const uint32_t texel = s.At(x, y);
            ++checked;
            EXPECT_NEAR(static_cast<double>(texel & 0xFF), u * 63, slackU) << x << "," << y;
            EXPECT_NEAR(static_cast<double>(texel >> 8), v * 63, slackV) << x << "," << y;
        }
    }
    EXPECT_GT(checked, 20);
}

TEST(Rasterizer3DDraw, CubeThroughTheCameraShowsItsNearFacesWithDepthTest) {
    // A unit cube 6 ahead, seen from slightly above and to the left; faces
    // drawn far ones last, so only the depth test keeps the near ones.
    const float x0 = -0.2f, x1 = 0.8f, y0 = -2.4f, y1 = -1.4f, z0 = 6.0f, z1 = 7.0f;
    auto quad = [](ClipVertex a, ClipVertex b, ClipVertex c, ClipVertex d) {
        return std::vector<ClipVertex>{a, b, c, a, c, d};
    };
    std::vector<ClipVertex> v;
    std::vector<uint32_t> colours;
    auto add = [&](std::vector<ClipVertex> q, uint32_t c) {
        v.insert(v.end(), q.begin(), q.end());
        colours.push_back(c);
        colours.push_back(c);
    };
    add(quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}), kRed);    // front
    add(quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}), kGreen);  // top
    add(quad({x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}), kBlue);   // back
    Scene s(48, 48);
    DrawTriangles(s, v, colours, FillMode::kAffine);
    const std::string picture = s.Picture();
    EXPECT_EQ(s.Count(kBlue), 0) << picture;  // hidden behind the front and top
    EXPECT_GT(s.Count(kRed), 40) << picture;
    EXPECT_GT(s.Count(kGreen), 0) << picture;
    // The front face's centre.
    const Reference front(s.r, &v[0]);
    EXPECT_TRUE(front.Covers(26, 39));
    EXPECT_EQ(s.At(26, 39), kRed);
}

TEST(Rasterizer3DDraw, FaceCutByTheNearPlaneDrawsItsVisiblePart) {
    // A ground triangle from behind the viewer to depth 20.
    const std::vector<ClipVertex> tri = {
        {-6.0f, -1.0f, -4.0f}, {6.0f, -1.0f, -4.0f}, {0.0f, -1.0f, 20.0f}};
    Scene s(32, 24);
    DrawTriangles(s, tri, {kRed}, FillMode::kAffine);
    EXPECT_TRUE(s.r.HitFlag());
    EXPECT_GT(s.Count(kRed), 40);
    // It reaches the bottom row (the cut at depth 1 lies below the screen)
    // and no drawn depth is nearer than the near plane.
    EXPECT_EQ(s.At(16, 23), kRed);
    for (uint32_t d : s.depth) EXPECT_GE(d, 65536u);
}

TEST(Rasterizer3DDraw, EntryPointSwitchesHitFlagAndCulling) {
    // Face 0 behind the viewer, face 1 a square facing it at depth 10.
    TestMesh mesh;
    mesh.positions = {{-1, -1, -5, 0}, {1, -1, -5, 0}, {1, 1, -5, 0}, {-1, 1, -5, 0},
                      {-1, -1, 10, 0}, {1, -1, 10, 0}, {1, 1, 10, 0}, {-1, 1, 10, 0}};
    const std::vector<MeshNormal> normals = {{0, 0, -1, 0}};
    TestFaces faces;
    faces.perFace = 4;
    faces.indices = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<uint32_t> colours = {kGreen, kRed};
    const std::vector<int32_t> normalIndex = {0, 0};
    MeshArrays arrays = mesh.Arrays();
    arrays.normals = normals.data();
    arrays.normalCount = 1;
    struct Case {
        const char* name;
        int32_t faceCount;
        bool stop, cull, screen;
        uint8_t sense;
        bool hit;
        bool drawn;
    };
    const Case cases[] = {
        {"no faces", 0, false, false, false, 0, false, false},
        {"stop at the first visible face", 2, true, false, false, 0, true, false},
        {"drawn", 2, false, false, false, 0, true, true},
        {"object culling keeps a face turned to the viewer", 2, false, true, false, 0, true, true},
        {"object culling sense 1 skips it", 2, false, true, false, 1, false, false},
        {"screen culling sense 0 keeps it", 2, false, true, true, 0, true, true},
        {"screen culling sense 1 skips it", 2, false, true, true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(32, 32);
        FlaggedStream stream = faces.Stream();
        stream.faceColours = colours.data();
        stream.normalIndices = normalIndex.data();
        RenderState3D state;
        state.stopAtFirstVisible = c.stop;
        state.cull = c.cull;
        state.cullSense = c.sense;
        state.cullInScreenSpace = c.screen;
        state.screenCullSense = c.sense;
        s.r.DrawFaces(arrays, stream, state, c.faceCount);
        EXPECT_EQ(s.r.HitFlag(), c.hit);
        EXPECT_EQ(s.Count(kRed) > 0, c.drawn);
        EXPECT_EQ(s.Count(kGreen), 0);
        if (!c.drawn) {
            for (uint32_t d : s.depth) ASSERT_EQ(d, 0xFFFFFFFFu);
        }
    }
}

TEST(Rasterizer3DDraw, AttachSetsTheDefaultCameraAndRefusesUnusableTargets) {
    Scene s(40, 30);
    Rasterizer3D expected;
    expected.SetPerspective(53, 40, 30, 1.0f, 1500.0f);
    EXPECT_EQ(s.r.Focal(), expected.Focal());
    EXPECT_EQ(s.r.Near(), 1.0f);
    EXPECT_EQ(s.r.Far(), 1500.0f);
    EXPECT_EQ(s.r.Width(), 40);
    EXPECT_EQ(s.r.RowTop(), 30);
    EXPECT_TRUE(s.r.IsDrawable());
    RasterTarget odd = s.target;
    odd.stride = 44 * 4;
    EXPECT_FALSE(s.r.AttachTarget(&odd, &s.depthTarget, 0));
    EXPECT_FALSE(s.r.IsDrawable());
    EXPECT_FALSE(s.r.AttachTarget(nullptr, nullptr, 0));
    // Without a depth buffer the target attaches but nothing is drawn.
    EXPECT_TRUE(s.r.AttachTarget(&s.target, nullptr, 0));
    EXPECT_FALSE(s.r.IsDrawable());
    // Mode 1 owns its id and priority buffers.
    EXPECT_TRUE(s.r.AttachTarget(&s.target, &s.depthTarget, 1));
    EXPECT_TRUE(s.r.IsDrawable());
}

TEST(Rasterizer3DDraw, FailedAllocationsDrawNothingUntilTheNextAttach) {
    std::vector<uint32_t> colour(32 * 600, kEmpty), depth(colour.size(), 0xFFFFFFFFu);
    RasterTarget target, depthTarget;
    target.width = depthTarget.width = 32;
    target.height = depthTarget.height = 600;
    target.pixels = colour.data();
    depthTarget.pixels = depth.data();
    const std::vector<ScreenVertex> tall = Closed({Sv(2, 0), Sv(20, 0), Sv(20, 599), Sv(2, 599)});
    const std::vector<ScreenVertex> small = Closed({Sv(2, 1), Sv(9, 1), Sv(9, 4), Sv(2, 4)});
    {
        CountingAllocator refusing;
        refusing.failing = true;
        Rasterizer3D r(refusing);
        EXPECT_FALSE(r.AttachTarget(&target, &depthTarget, 0));
        r.SetFaceColour(kRed);
        r.SetDrawSwitches(RenderState3D{});
        r.FillPolygon(FillMode::kAffine, small.data(), static_cast<int32_t>(small.size()));
        r.DrawEdgesFlat(small.data(), static_cast<int32_t>(small.size()));
        EXPECT_EQ(std::count(colour.begin(), colour.end(), kRed), 0);
    }
    {
        // Enough for the tables, heads, page list and first page only: the
        // tall outline needs a second page and is dropped, the next small
        // one still draws.
        CountingAllocator limited(5);
        Rasterizer3D r(limited);
        ASSERT_TRUE(r.AttachTarget(&target, &depthTarget, 0));
        r.SetFaceColour(kRed);
        r.SetDrawSwitches(RenderState3D{});
        r.DrawEdgesFlat(tall.data(), static_cast<int32_t>(tall.size()));
        EXPECT_EQ(std::count(colour.begin(), colour.end(), kRed), 0);
        r.DrawEdgesFlat(small.data(), static_cast<int32_t>(small.size()));
        EXPECT_EQ(std::count(colour.begin(), colour.end(), kRed), 7 * 3);
    }
}

TEST(Rasterizer3DOutline, ConcaveOutlineFillsEvenOddAndLeavesTheGap) {
    // A U: arms at x 1..2 and 6..7 over rows 1..3, joined on rows 4..5; each
    // pair of crossings draws up to but not including the second's pixel,
    // and the lower end's row gets no crossing.
    Scene s(10, 8);
    s.r.SetDrawSwitches(RenderState3D{});
    s.r.SetFaceColour(kRed);
    const std::vector<ScreenVertex> u =
        Closed({Sv(1, 1), Sv(3, 1), Sv(3, 4), Sv(6, 4), Sv(6, 1), Sv(8, 1), Sv(8, 6), Sv(1, 6)});
    s.r.DrawEdgesFlat(u.data(), static_cast<int32_t>(u.size()));
    EXPECT_EQ(s.Picture(), Lines({"..........", ".##...##..", ".##...##..", ".##...##..",
                                  ".#######..", ".#######..", "..........", ".........."}));
    // Two crossings on the same whole pixel draw nothing.
    Scene t(10, 4);
    t.r.SetDrawSwitches(RenderState3D{});
    t.r.SetFaceColour(kRed);
    const std::vector<ScreenVertex> thin = Closed({Sv(4, 0), Sv(4, 3), Sv(4, 3), Sv(4, 0)});
    t.r.DrawEdgesFlat(thin.data(), static_cast<int32_t>(thin.size()));
    EXPECT_EQ(t.Count(kRed), 0);
}

TEST(Rasterizer3DOutline, OutlineLeavingTheBottomStillFillsTheLastRow) {
    Scene s(6, 4);
    s.r.SetDrawSwitches(RenderState3D{});
    s.r.SetFaceColour(kRed);
    const std::vector<ScreenVertex> v = Closed({Sv(1, 2), Sv(4, 2), Sv(4, 9), Sv(1, 9)});
    s.r.DrawEdgesFlat(v.data(), static_cast<int32_t>(v.size()));
    EXPECT_EQ(s.Picture(), Lines({"......", "......", ".###..", ".###.."}));
}

TEST(Rasterizer3DOutline, PagesGrowPastFiveHundredTwelveNodesAndAreReused) {
    Scene s(16, 400);
    s.r.SetDrawSwitches(RenderState3D{});
    s.r.SetFaceColour(kRed);
    EXPECT_EQ(s.r.SpanPageCount(), 1);
    // Two crossings a row over 399 rows: 798 nodes.
    const std::vector<ScreenVertex> tall = Closed({Sv(2, 0), Sv(12, 0), Sv(12, 399), Sv(2, 399)});
    s.r.DrawEdgesFlat(tall.data(), static_cast<int32_t>(tall.size()));
    EXPECT_EQ(s.r.SpanPageCount(), 2);
    EXPECT_EQ(s.Count(kRed), 10 * 399);
    s.r.SetFaceColour(kBlue);
    s.r.ClearDepth(0xFF);
    s.r.DrawEdgesFlat(tall.data(), static_cast<int32_t>(tall.size()));
    EXPECT_EQ(s.r.SpanPageCount(), 2);
    EXPECT_EQ(s.Count(kBlue), 10 * 399);
}

TEST(Rasterizer3DOutline, DrawEdgesProjectsAFootprintThroughTheCamera) {
    // A square footprint 10 ahead of a viewer with the identity pose, in
    // banded translucency over a grey background.
    TestMesh mesh;
    mesh.positions = {{-2, -1, 10, 0}, {2, -1, 10, 0}, {2, 1, 10, 0}, {-2, 1, 10, 0}};
    Scene s(32, 32);
    s.r.FillColour(0x00808080u);
    RenderState3D state;
    state.pose = CameraPose{0, 1, 0, 1, 0, 0, 0};
    state.edgeColour = kRed;
    s.r.DrawEdges(mesh.Arrays(), state, 0, 3);
    const int32_t solid = s.Count(kRed);
    EXPECT_GT(solid, 30);
    EXPECT_EQ(s.At(16, 16), kRed);
    state.fillMode = 2;  // only fill mode 0 draws outlines
    s.r.FillColour(0x00808080u);
    s.r.ClearDepth(0xFF);
    s.r.DrawEdges(mesh.Arrays(), state, 0, 3);
    EXPECT_EQ(s.Count(kRed), 0);
    state.fillMode = 0;
    state.blend = true;
    state.alpha = 153;
    s.r.DrawEdges(mesh.Arrays(), state, 0, 3);
    // Each channel 0x80 moved toward red's by 153/255.
    EXPECT_EQ(s.Count(0x003333CCu), solid);
}

}  // namespace

namespace {

TEST(Rasterizer3DOutline, StencilModesCountCoverageByTheDepthTestAndTouchNothingElse) {
    // The square covers x 1..3 on rows 1..2 (6 pixels) at depth 10; the
    // stored depth is 5 on the left half (x < 2) and cleared elsewhere.
    struct Case {
        const char* name;
        FillMode mode;
        bool pass, inverse;
        int32_t value;
        uint8_t left, right;  // stencil at (1, 1) and (3, 1)
    };
    const Case cases[] = {
        {"add where the test passes", FillMode::kStencil, true, false, 3, 0, 3},
        {"add where it fails", FillMode::kStencil, false, false, 3, 3, 0},
        {"the low byte is signed", FillMode::kStencil, true, false, 0x1FF, 0, 0xFF},
        // New inverse depth 2^28 / 10 exceeds the stored 5 * 65536 on the
        // left; the cleared right half is above it.
        {"counting with inverse depth: stored >= new", FillMode::kCounter, false, true, 2, 0, 2},
        {"counting needs inverse depth", FillMode::kCounter, false, false, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(6, 4);
        ASSERT_TRUE(s.r.AttachTarget(&s.target, &s.depthTarget, 1));
        s.r.ClearDepth(0xFF);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 2; ++x) s.depth[static_cast<size_t>(y * 6 + x)] = 5 * 65536;
        }
        const std::vector<uint32_t> colourBefore = s.colour, depthBefore = s.depth;
        // Through DrawEdges: a square 10 ahead of the identity pose.
        RenderState3D state;
        state.pose = CameraPose{0, 1, 0, 1, 0, 0, 0};
        state.fillMode = static_cast<int32_t>(c.mode);
        state.stencilPass = c.pass;
        state.inverseDepth = c.inverse;
        state.stencilValue = c.value;
        TestMesh mesh;
        // Screen x = focal * X / 10 + 3: focal for 4 rows is about 8.2.
        const float k = 10.0f / s.r.Focal();
        mesh.positions = {{-2 * k, 1 * k, 10, 0},
                          {1 * k, 1 * k, 10, 0},
                          {1 * k, -1 * k, 10, 0},
                          {-2 * k, -1 * k, 10, 0}};
        s.r.DrawEdges(mesh.Arrays(), state, 0, 3);
        ASSERT_NE(s.r.Stencil(), nullptr);
        EXPECT_EQ(s.r.Stencil()[1 * 6 + 1], c.left);
        EXPECT_EQ(s.r.Stencil()[1 * 6 + 3], c.right);
        EXPECT_EQ(s.r.Stencil()[1 * 6 + 4], 0);  // the second crossing's pixel
        EXPECT_EQ(s.colour, colourBefore);
        EXPECT_EQ(s.depth, depthBefore);
    }
}

}  // namespace

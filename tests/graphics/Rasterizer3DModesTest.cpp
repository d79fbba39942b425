// The fill modes beyond the affine and per-pixel defaults: which path and
// span routine each mode and switch selects, what each routine writes, and
// what it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Mesh3DFixture.h"
#include "Raster3DScene.h"
#include "graphics/PagedIdMap.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"

namespace {

constexpr uint32_t kModeRed = 0x000000FF;
constexpr uint32_t kModeGreen = 0x0000FF00;
constexpr uint32_t kModeBlue = 0x00FF0000;
// The checks take inverse depth as this value divided by z: z 4 gives 1 << 26, z 10 gives
// 26843545. A nearer point stores a larger number, the reverse of linear depth, which is z << 16.
constexpr int32_t kInverseOne = 1 << 28;  // inverse depth of z = 1

// A texture of one texel value.
struct UniformTexture {
    // The target points into texels, so the struct has to outlive the draws that use it, and a
    // copy's target would still point at the original's texels.
    UniformTexture(int32_t w, int32_t h, uint32_t texel)
        : texels(static_cast<size_t>(w * h), texel) {
        target.width = w;
        target.height = h;
        target.stride = w * 4;
        target.pixels = texels.data();
    }
    std::vector<uint32_t> texels;
    RasterTarget target;
};

// One camera-space quad through DrawFaces (positions taken as they are).
void DrawQuad(Scene& s, const std::vector<ClipVertex>& corners, const RasterTarget* texture,
              const RenderState3D& state, uint32_t colour = kModeRed) {
    TestMesh mesh;
    TestFaces faces;
    faces.perFace = 4;
    for (const ClipVertex& c : corners) {
        // The size before the push is the slot this corner is about to take, so positions and
        // texture coordinates are both indexed 0, 1, 2, 3.
        faces.indices.push_back(static_cast<int32_t>(mesh.positions.size()));
        faces.texIndices.push_back(static_cast<int32_t>(mesh.texCoords.size()));
        mesh.positions.push_back({c.x, c.y, c.z, 0});
        mesh.texCoords.push_back({c.u, c.v});
    }
    if (texture != nullptr) faces.textures.assign(1, *texture);
    FlaggedStream stream = faces.Stream();
    // This points at the by-value parameter, which lives until DrawQuad returns: long enough for
    // the call below, but not for a stream kept longer.
    stream.faceColours = &colour;
    s.r.DrawFaces(mesh.Arrays(), stream, state, 1);
}

TEST(Rasterizer3DModes, ByDistanceTakesThePathOfTheNearestVertex) {
    // The same screen quad at four depths per corner, scaled by d: a vertex
    // nearer than 100 selects the per-pixel path, than 200 the per-row one,
    // else the affine one. The three paths give three different pictures.
    IndexTexture tex(64, 64);
    struct Case {
        float d;
        FillMode expected;
    };
    // d is the nearest corner; the others lie at 1.3, 1.6 and 2 times d. At 90 they are 117, 144
    // and 180, so a choice by the farthest or the mean depth (132.75) would take the per-row path
    // and fail.
    const Case cases[] = {{90.0f, FillMode::kPixelPerspective},
                          {110.0f, FillMode::kRowPerspective},
                          {180.0f, FillMode::kRowPerspective},
                          {210.0f, FillMode::kAffine}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        const float z[4] = {c.d, 1.6f * c.d, 2.0f * c.d, 1.3f * c.d};
        // x and y are multiples of the corner's own z, so dividing by z gives the same 0.5 and 0.4
        // for any d. The screen shape stays fixed while the distance changes.
        const std::vector<ClipVertex> quad = {{-0.5f * z[0], 0.4f * z[0], z[0], 0, 0},
                                              {0.5f * z[1], 0.4f * z[1], z[1], 1, 0},
                                              {0.5f * z[2], -0.4f * z[2], z[2], 1, 1},
                                              {-0.5f * z[3], -0.4f * z[3], z[3], 0, 1}};
        std::vector<std::vector<uint32_t>> pictures;
        // The order fixes the slots: 0 affine, 1 per row, 2 per pixel, 3 by distance. The lookup
        // by c.expected below relies on the enum values matching them.
        for (FillMode mode : {FillMode::kAffine, FillMode::kRowPerspective,
                              FillMode::kPixelPerspective, FillMode::kByDistance}) {
            Scene s(48, 36);
            RenderState3D state;
            state.fillMode = static_cast<int32_t>(mode);
            DrawQuad(s, quad, &tex.target, state);
            pictures.push_back(s.colour);
        }
        // If two paths gave the same picture, the last check could pass with the wrong path
        // chosen, so all three pairs must differ first.
        EXPECT_NE(pictures[0], pictures[1]);
        EXPECT_NE(pictures[1], pictures[2]);
        EXPECT_NE(pictures[0], pictures[2]);
        EXPECT_EQ(pictures[3], pictures[static_cast<size_t>(c.expected)]);
    }
}

TEST(Rasterizer3DModes, RowPerspectiveTablesHoldLinearDepthAndPerspectiveCorrectTexels) {
    // The edge (0, 0) at z 2, u 0 down to (0, 20) at z 10, u 1: per row the
    // walker interpolates 1/z and u/z and divides.
    Scene s(24, 24);
    IndexTexture tex(64, 64);
    s.r.SetDrawSwitches(RenderState3D{});
    s.r.SetFaceColour(kModeRed);
    s.r.SetTexture(&tex.target);
    // Both edges that run down from (0, 0) go from z 2, u 0 to z 10, u 1, so the right table holds
    // the same depth and u whichever of the two it was built from.
    Fill(s, FillMode::kRowPerspective,
         {Sv(0, 0, 2.0f, 0, 0), Sv(0, 20, 10.0f, 1, 0), Sv(20, 20, 10.0f, 1, 0)});
    const EdgeEntry* right = s.r.RightEdges();
    for (int32_t y = 0; y <= 20; ++y) {
        SCOPED_TRACE(y);
        const double t = y / 20.0;
        // 1/z runs linearly from 0.5 to 0.1. At row 10 it is 0.3, a depth of 3.33, where
        // interpolating z itself would give 6.
        const double w = 0.5 + (0.1 - 0.5) * t;
        const double u = (0.1 * t) / w;  // 0.167 at row 10, where affine gives 0.5
        EXPECT_NEAR(right[y].depth, 65536.0 / w, 64.0);
        // u is held in texels as 16.16 fixed point over 63 steps, so u 1 is the last column and
        // not one past it. The tolerance is a hundredth of a texel.
        EXPECT_NEAR(right[y].u, u * 63 * 65536.0, 0.01 * 65536.0);
    }
    // The spans between are affine: row 10 holds texels from the edge's u
    // (10.5) to the right edge's.
    EXPECT_EQ(s.At(0, 10) & 0xFF, 10u);
}

TEST(Rasterizer3DModes, TexturedMembersWriteTexelsAsTheirSwitchesSay) {
    constexpr uint32_t kBackground = 0x00202020u;
    // The four bytes differ, so a swapped or dropped channel would show. Byte 3 is set to tell
    // routines that keep it from those that clear it.
    constexpr uint32_t kTexel = 0x80402010u;
    struct Case {
        const char* name;
        FillMode mode;
        void (*set)(RenderState3D&);
        uint32_t texel;
        uint32_t colour;
        enum { kUnchanged, kLinear, kInverse } depth;
    };
    // The amount of the offset stays at its default, and the cases still look for exactly 4 << 16.
    // The switch alone gives the flat colour, as the offsetOnly case shows; together with the key
    // the texture is sampled.
    const auto keyed = [](RenderState3D& st) {
        st.depthOffsetOn = true;
        st.colourKeyOn = true;
        st.colourKey = 0x00FFFFFFu;
    };
    const auto texelAlpha = [](RenderState3D& st) {
        st.depthOffsetOn = true;
        st.blend = true;
    };
    const auto inverse = [](RenderState3D& st) { st.inverseDepth = true; };
    const auto inverseAlpha = [](RenderState3D& st) {
        st.inverseDepth = true;
        st.depthOffsetOn = true;
        st.blend = true;
    };
    const auto inverseModulated = [](RenderState3D& st) {
        st.inverseDepth = true;
        st.modulate = true;
    };
    // These are the switches of inverseModulated plus rowColour, so the two results differ in byte
    // 3 alone: 0x80201008 against 0x00201008.
    const auto rowColour = [](RenderState3D& st) {
        st.inverseDepth = true;
        st.modulate = true;
        st.rowColour = true;
    };
    const auto offsetOnly = [](RenderState3D& st) { st.depthOffsetOn = true; };
    const auto none = [](RenderState3D&) {};
    // Modulated by 0x00808080: each channel halved, byte 3 kept. Texel
    // alpha 0x80 moves 0x20 halfway to 0xFF (0x90) or to 0 (0x10).
    const Case cases[] = {
        {"key texel: neither colour nor depth", FillMode::kAffine, keyed, 0x00FFFFFFu, kBackground,
         Case::kUnchanged},
        {"keyed, other texel drawn", FillMode::kAffine, keyed, kTexel, kTexel, Case::kLinear},
        {"texel alpha", FillMode::kAffine, texelAlpha, 0x80FF0000u, 0x00901010u, Case::kLinear},
        {"offset without key or blend: flat", FillMode::kAffine, offsetOnly, kTexel, 0x00808080u,
         Case::kLinear},
        {"per row", FillMode::kRowPerspective, none, kTexel, kTexel, Case::kLinear},
        {"mode 8 plain", FillMode::kInverseDepth, inverse, kTexel, kTexel, Case::kInverse},
        {"mode 8 texel alpha", FillMode::kInverseDepth, inverseAlpha, 0x80FF0000u, 0x00901010u,
         Case::kInverse},
        {"mode 8 modulated", FillMode::kInverseDepth, inverseModulated, kTexel, 0x80201008u,
         Case::kInverse},
        {"mode 8 row colour: byte 3 cleared", FillMode::kInverseDepth, rowColour, kTexel,
         0x00201008u, Case::kInverse},
        {"per pixel reversed", FillMode::kPixelPerspective, inverse, kTexel, kTexel,
         Case::kInverse},
        {"per pixel modulated reversed", FillMode::kPixelPerspective, inverseModulated, kTexel,
         0x80201008u, Case::kInverse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(8, 4);
        RenderState3D state;
        c.set(state);
        state.fillMode = static_cast<int32_t>(c.mode);
        s.r.FillColour(kBackground);
        // With inverse depth larger is nearer, so 0 is the farthest value. The initial depth of
        // 0xFFFFFFFF would hide the whole face.
        if (state.inverseDepth) s.r.ClearDepth(0);
        const std::vector<uint32_t> depthBefore = s.depth;
        UniformTexture tex(4, 4, c.texel);
        s.r.SetDrawSwitches(state);
        // This colour is the factor in the modulated cases and the whole pixel in the flat one.
        s.r.SetFaceColour(0x00808080u);
        s.r.SetTexture(&tex.target);
        // All corners share z 4 and the texture has one value, so the affine, per-row and
        // per-pixel paths must agree wherever they sample. Linear depth comes to 262144, inverse
        // depth to 67108864.
        Fill(s, c.mode,
             {Sv(0, 0, 4.0f, 0, 0), Sv(7, 0, 4.0f, 1, 0), Sv(7, 3, 4.0f, 1, 1),
              Sv(0, 3, 4.0f, 0, 1)});
        EXPECT_EQ(s.At(3, 1), c.colour);
        switch (c.depth) {
            case Case::kUnchanged:
                EXPECT_EQ(s.depth, depthBefore);
                break;
            case Case::kLinear:
                EXPECT_EQ(s.DepthAt(3, 1), 4u << 16);
                break;
            case Case::kInverse:
                EXPECT_EQ(s.DepthAt(3, 1), static_cast<uint32_t>(kInverseOne / 4));
                break;
        }
    }
}

TEST(Rasterizer3DModes, OcclusionMarkingPaintsWhereTheFaceIsHidden) {
    for (bool marking : {false, true}) {
        SCOPED_TRACE(marking ? "marking" : "plain");
        Scene s(8, 4);
        s.r.ClearDepth(0);
        RenderState3D state;
        state.inverseDepth = true;
        s.r.SetDrawSwitches(state);
        // No texture or modulation is set yet, so this face is plain green. At z 3 it stores
        // 89478485, more than the 53687091 of the later face at z 5, and therefore hides it.
        s.r.SetFaceColour(kModeGreen);
        // A nearer flat face over x 0..3, then the textured one over all.
        Fill(s, FillMode::kPixelPerspective,
             {Sv(0, 0, 3.0f), Sv(3, 0, 3.0f), Sv(3, 3, 3.0f), Sv(0, 3, 3.0f)});
        state.modulate = true;
        state.occlusionMarking = marking;
        s.r.SetDrawSwitches(state);
        // A white factor still scales by 255 / 256: 0x40 becomes 0x3F, 0x20 becomes 0x1F and 0x10
        // becomes 0x0F, the colour looked for at (6, 1).
        s.r.SetFaceColour(0x00FFFFFFu);
        UniformTexture tex(4, 4, 0x00402010u);
        s.r.SetTexture(&tex.target);
        Fill(s, FillMode::kPixelPerspective,
             {Sv(0, 0, 5.0f, 0, 0), Sv(7, 0, 5.0f, 1, 0), Sv(7, 3, 5.0f, 1, 1),
              Sv(0, 3, 5.0f, 0, 1)});
        // The second face fails the depth test at x 1. Marking changes the colour there but not
        // the stored depth, which stays that of the face at z 3.
        EXPECT_EQ(s.At(1, 1), marking ? 0x00FF0000u : kModeGreen);
        EXPECT_NEAR(s.DepthAt(1, 1), kInverseOne / 3, 16);  // float 1/z: a few units off
        EXPECT_EQ(s.At(6, 1), 0x003F1F0Fu);
    }
}

TEST(Rasterizer3DModes, StippleDrawsEveryOtherPixelWithTheParityCarriedAcrossRows) {
    // Rows run from the bottom up, each from its right end; the parity bit
    // flips once more at every row's start. Even rows make a checkerboard,
    // odd ones columns.
    struct Case {
        int32_t right;
        std::string picture;
    };
    // The parity flips once per pixel and once more per row. Four pixels make 5 flips, an odd
    // number, so the next row starts the other way round; five make 6, so the next row repeats the
    // pattern.
    const Case cases[] = {{3, Lines({"#.#.", ".#.#", "#.#.", ".#.#"})},
                          {4, Lines({"#.#.#", "#.#.#", "#.#.#", "#.#.#"})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        Scene s(c.right + 1, 4);
        RenderState3D state;
        state.blend = true;
        state.stipple = true;
        s.r.SetDrawSwitches(state);
        s.r.SetFaceColour(kModeRed);
        Fill(s, FillMode::kAffine, {Sv(0, 0), Sv(c.right, 0), Sv(c.right, 3), Sv(0, 3)});
        EXPECT_EQ(s.Picture(), c.picture);
        EXPECT_EQ(s.DepthAt(0, 0), 10u << 16);
        EXPECT_EQ(s.DepthAt(1, 0), 0xFFFFFFFFu);  // undrawn pixels keep their depth
    }
}

// A 16 x 16 red base texture with levels 1 (8 x 8 green), 2 (4 x 4 blue),
// 3 (a 1 x 1 white texture, too small for 2 x 2: missing) and 4 (1 x 1
// white).
struct MipTextures {
    UniformTexture base{16, 16, kModeRed};
    UniformTexture one{8, 8, kModeGreen};
    UniformTexture two{4, 4, kModeBlue};
    UniformTexture tiny{1, 1, 0x00FFFFFFu};
    MipSet set;
    // levels[0] is level 1, since the base goes in through SetTexture. The set points at this
    // object's own members, so the object must stay in place while the rasterizer uses it.
    MipTextures() {
        set.levels[0] = &one.target;
        set.levels[1] = &two.target;
        set.levels[2] = &tiny.target;
        set.levels[3] = &tiny.target;
    }
};

TEST(Rasterizer3DModes, MipLevelsAreChosenByTheTexelStep) {
    Scene s(8, 4);
    MipTextures mips;
    s.r.SetTexture(&mips.base.target);
    s.r.SetMipLevels(&mips.set);
    struct Choice {
        int32_t step, shift, level;
    };
    // The last level whose threshold 2^k - 1 the step exceeds.
    const Choice choices[] = {{0, 0, -1}, {1, 0, -1}, {2, 1, 0},  {3, 1, 0},
                              {4, 2, 1},  {8, 2, 1},  {16, 4, 3}, {100000, 4, 3}};
    // Step 8 exceeds 7, but level 3 is unusable, so the choice stays at index 1 with shift 2. Step
    // 16 exceeds 15 and goes on to index 3. Index -1 stands for the base, and a huge step stops at
    // the last level.
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.step);
        s.r.ChooseMipLevel(c.step);
        EXPECT_EQ(s.r.MipShift(), c.shift);
        EXPECT_EQ(s.r.MipLevel(), c.level);
    }
    // Spans: u 0..1 over 4 pixels steps 5 texels (level 2, blue); u 0..0.2
    // steps 1 (the base, red). Every textured path agrees.
    struct Span {
        FillMode mode;
        float u1;
        uint32_t colour;
    };
    // The base is 16 wide, so u 1 is texel 15, and 15 / 3 gives step 5, above 3 but not above 7. u
    // 0.2 is texel 3, which gives step 1. With z constant the perspective paths step by the same
    // amounts.
    const Span spans[] = {
        {FillMode::kAffine, 1.0f, kModeBlue},           {FillMode::kAffine, 0.2f, kModeRed},
        {FillMode::kRowPerspective, 1.0f, kModeBlue},   {FillMode::kRowPerspective, 0.2f, kModeRed},
        {FillMode::kPixelPerspective, 1.0f, kModeBlue}, {FillMode::kPixelPerspective, 0.2f, kModeRed}};
    for (const Span& c : spans) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        SCOPED_TRACE(c.u1);
        // The scene is reused and all spans lie at z 4, so without these clears the previous
        // span's depth or colour could decide the result.
        s.r.ClearDepth(0xFF);
        s.r.FillColour(0);
        s.r.SetDrawSwitches(RenderState3D{});
        s.r.SetTexture(&mips.base.target);
        s.r.SetMipLevels(&mips.set);
        Fill(s, c.mode,
             {Sv(0, 0, 4.0f, 0, 0), Sv(3, 0, 4.0f, c.u1, 0), Sv(3, 3, 4.0f, c.u1, 1),
              Sv(0, 3, 4.0f, 0, 1)});
        EXPECT_EQ(s.At(1, 1), c.colour);
    }
}

TEST(Rasterizer3DModes, StencilAndCounterMembersCountAndTouchNothingElse) {
    // The square covers x 1..3 on rows 1..2 at depth 10; the stored depth is
    // 5 (linear) on x < 2 and cleared elsewhere.
    struct Case {
        const char* name;
        FillMode mode;
        // In the stencil and converted cases pass selects whether passing or failing pixels are
        // counted. In the inverse cases the count goes where stored >= new although pass is false.
        bool pass, inverse;
        CounterMode counter;
        uint16_t left, right;  // the 16-bit word at (1, 1) and (3, 1)
    };
    const Case cases[] = {
        {"stencil add where the test passes", FillMode::kStencil, true, false,
         CounterMode::kStencilAdd, 0, 3},
        {"stencil add where it fails", FillMode::kStencil, false, false, CounterMode::kStencilAdd,
         3, 0},
        {"mode 6 converts inverse depth: pass", FillMode::kCounter, true, false,
         CounterMode::kStencilAdd, 0, 3},
        {"mode 6 converts inverse depth: fail", FillMode::kCounter, false, false,
         CounterMode::kStencilAdd, 3, 0},
        // 2^28 / 10 exceeds the stored 5 * 65536: stored >= new fails there.
        {"mode 6 inverse: stored >= new", FillMode::kCounter, false, true, CounterMode::kStencilAdd,
         0, 3},
        {"counter subtract", FillMode::kCounter, false, true, CounterMode::kCounterSubtract, 0,
         static_cast<uint16_t>(-300)},
        {"counter with id map", FillMode::kCounter, false, true, CounterMode::kCounterWithIdMap, 0,
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(6, 4, 1);
        for (int32_t y = 0; y < 4; ++y) {
            // Linear depth 5 is 327680, nearer than the square's 655360, so x 1 fails a linear
            // test while x 3, still cleared, passes. One square thus shows both outcomes.
            for (int32_t x = 0; x < 2; ++x) s.depth[static_cast<size_t>(y * 6 + x)] = 5 << 16;
        }
        const std::vector<uint32_t> colourBefore = s.colour, depthBefore = s.depth;
        RenderState3D state;
        state.fillMode = static_cast<int32_t>(c.mode);
        state.stencilPass = c.pass;
        state.inverseDepth = c.inverse;
        // The stencil amount 3 and the counter value 300 differ, so the result shows which of the
        // two settings a mode used.
        state.stencilValue = 3;
        s.r.SetDrawSwitches(state);
        s.r.SetCounterMode(c.counter, 300);
        s.r.SetFaceColour(0x00123456u);
        Fill(s, c.mode, {Sv(1, 1), Sv(3, 1), Sv(3, 2), Sv(1, 2)});
        const uint16_t* words = s.r.Counters();
        if (c.counter == CounterMode::kStencilAdd) {
            EXPECT_EQ(s.r.Stencil()[1 * 6 + 1], c.left);
            EXPECT_EQ(s.r.Stencil()[1 * 6 + 3], c.right);
        } else {
            // Subtracting 300 from 0 wraps in 16 unsigned bits to 65236.
            EXPECT_EQ(words[1 * 6 + 1], c.left);
            EXPECT_EQ(words[1 * 6 + 3], c.right);
        }
        if (c.counter == CounterMode::kCounterWithIdMap) {
            // Value 300 lies in the map's second page of 256.
            EXPECT_EQ(s.r.IdMap().PageCount(), 2u);
            // The map is looked up by counter value and gives back the face colour. 300 is entry
            // 44 of page 1; page 0 exists as well because pages are appended in order.
            EXPECT_EQ(s.r.IdMap().Get(300), 0x00123456u);
            EXPECT_EQ(s.r.CounterMaximum(), 300);
        }
        EXPECT_EQ(s.colour, colourBefore);
        EXPECT_EQ(s.depth, depthBefore);
    }
}

TEST(Rasterizer3DModes, ModesNeedingIdOrStencilBuffersDrawNothingWithoutThem) {
    struct Case {
        const char* name;
        FillMode mode;
        bool inverse;
        CounterMode counter;
    };
    const Case cases[] = {
        {"stencil", FillMode::kStencil, false, CounterMode::kStencilAdd},
        {"mode 6 converted", FillMode::kCounter, false, CounterMode::kStencilAdd},
        {"mode 6 counter", FillMode::kCounter, true, CounterMode::kCounterWithIdMap},
        {"ids", FillMode::kWithIds, false, CounterMode::kStencilAdd},
        {"inverse ids", FillMode::kInverseWithIds, true, CounterMode::kStencilAdd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run with buffers comes first and makes the same calls. For the id modes it shows
        // that they do draw, so an unchanged picture in the second run means something.
        for (int32_t attach : {1, 0}) {
            Scene s(8, 6, attach);
            if (c.inverse) s.r.ClearDepth(0);
            s.r.ClearIdBuffers(255);
            const std::vector<uint32_t> colourBefore = s.colour, depthBefore = s.depth;
            RenderState3D state;
            state.fillMode = static_cast<int32_t>(c.mode);
            state.inverseDepth = c.inverse;
            state.stencilValue = 1;
            state.outlines = true;
            s.r.SetDrawSwitches(state);
            s.r.SetCounterMode(c.counter, 1);
            s.r.SetFaceColour(kModeRed);
            s.r.SetOutlineColour(kModeGreen);
            std::vector<ScreenVertex> v = {Sv(1, 1), Sv(6, 1), Sv(6, 4), Sv(1, 4)};
            // With outlines on and all corners flagged, edge drawing is tested along with the
            // fill. The line call below adds the separate id line routine.
            for (ScreenVertex& p : v) p.edgeFlag = 1;
            Fill(s, c.mode, v);
            s.r.DrawDepthLineWithIds(0, 0, 1, 7, 5, 1);
            const bool idMode = c.mode == FillMode::kWithIds || c.mode == FillMode::kInverseWithIds;
            if (attach == 1) {
                // The same calls draw with the buffers (ids modes: colour).
                if (idMode) {
                    EXPECT_NE(s.colour, colourBefore);
                }
                continue;
            }
            EXPECT_EQ(s.r.Stencil(), nullptr);
            EXPECT_EQ(s.colour, colourBefore);
            EXPECT_EQ(s.depth, depthBefore);
        }
    }
}

TEST(Rasterizer3DModes, ModesWithoutARoutineKeepThePreviousOne) {
    // Mode 5 keeps the previous driver and routine; 8 and 9 without the
    // inverse-depth switch walk their own (inverse) tables with the previous
    // routine: the flat linear test, which stores the inverse depth.
    Scene s(12, 4, 1);
    s.r.ClearIdBuffers(255);
    RenderState3D state;
    s.r.SetDrawSwitches(state);
    s.r.SetFaceColour(kModeRed);
    // This fill installs the flat linear routine that the next two inherit, so the order of the
    // fills is part of the test. They use columns 0..2, 3..5 and 6..8 and cannot hide one another.
    Fill(s, FillMode::kAffine, {Sv(0, 0), Sv(2, 0), Sv(2, 3), Sv(0, 3)});
    s.r.SetFaceColour(kModeGreen);
    Fill(s, static_cast<FillMode>(5), {Sv(3, 0), Sv(5, 0), Sv(5, 3), Sv(3, 3)});
    EXPECT_EQ(s.At(4, 1), kModeGreen);
    EXPECT_EQ(s.DepthAt(4, 1), 10u << 16);
    s.r.SetFaceColour(kModeBlue);
    // The table's 2^28 / 10 = 26843545 goes through the linear test. It is below the cleared
    // 0xFFFFFFFF, so the pixel is drawn and that number stored.
    Fill(s, FillMode::kInverseDepth, {Sv(6, 0), Sv(8, 0), Sv(8, 3), Sv(6, 3)});
    EXPECT_EQ(s.At(7, 1), kModeBlue);
    EXPECT_NEAR(s.DepthAt(7, 1), kInverseOne / 10, 16);
    // With the switch, mode 8 takes its reversed test: larger is nearer.
    state.inverseDepth = true;
    s.r.SetDrawSwitches(state);
    s.r.SetFaceColour(kModeRed);
    // z 20 gives 13421772, below the stored 26843545, and is rejected; z 5 gives 53687091 and
    // replaces it. Both results depend on the blue fill above.
    Fill(s, FillMode::kInverseDepth,
         {Sv(6, 0, 20.0f), Sv(8, 0, 20.0f), Sv(8, 3, 20.0f), Sv(6, 3, 20.0f)});
    EXPECT_EQ(s.At(7, 1), kModeBlue);
    Fill(s, FillMode::kInverseDepth,
         {Sv(6, 0, 5.0f), Sv(8, 0, 5.0f), Sv(8, 3, 5.0f), Sv(6, 3, 5.0f)});
    EXPECT_EQ(s.At(7, 1), kModeRed);
    // Mode 9 without the switch after mode 0: the flat routine, no ids.
    state.inverseDepth = false;
    state.fillMode = static_cast<int32_t>(FillMode::kInverseWithIds);
    s.r.SetDrawSwitches(state);
    // Mode 0 runs again to make the flat routine the previous one, since the last fill installed
    // mode 8's. Both fills cover column 10, which then holds the linear depth 655360, so the
    // checks read column 11, which the second fill alone reaches.
    Fill(s, FillMode::kAffine, {Sv(9, 0), Sv(10, 0), Sv(10, 3), Sv(9, 3)});
    s.r.SetFaceColour(kModeGreen);
    Fill(s, FillMode::kInverseWithIds, {Sv(10, 0), Sv(11, 0), Sv(11, 3), Sv(10, 3)});
    EXPECT_EQ(s.At(11, 1), kModeGreen);
    EXPECT_NEAR(s.DepthAt(11, 1), kInverseOne / 10, 16);
    EXPECT_EQ(s.r.Ids()[1 * 12 + 11], 0);
}

TEST(Rasterizer3DModes, IdMapAppendsPagesOf256Entries) {
    PagedIdMap map;
    EXPECT_EQ(map.Get(5), 0u);
    // 255 is the last entry of page 0 and 256 the first of page 1, so these two calls pin the page
    // boundary.
    EXPECT_TRUE(map.Set(255, 7));
    EXPECT_EQ(map.PageCount(), 1u);
    EXPECT_TRUE(map.Set(256, 8));
    EXPECT_EQ(map.PageCount(), 2u);
    // 65535 lies in page 255, so this one call also has to add the pages before it, from 2
    // upwards.
    EXPECT_TRUE(map.Set(65535, 9));
    EXPECT_EQ(map.PageCount(), 256u);
    EXPECT_EQ(map.Get(255), 7u);
    EXPECT_EQ(map.Get(256), 8u);
    EXPECT_EQ(map.Get(65535), 9u);
    // 1000 lies in page 3, which exists but had nothing set in it; 70000 would be page 273, past
    // the last. Both answer 0, so a caller cannot tell an unset entry from one out of range.
    EXPECT_EQ(map.Get(1000), 0u);
    EXPECT_EQ(map.Get(70000), 0u);
}

}  // namespace

/*
 * Checks how packed rings become extruded or flat meshes and how these are drawn.
 * AddExtrudedMesh() appends to an opaque or a translucent list and takes its storage from chunked
 * pools; DrawLandmarkMeshes() later draws what the lists hold. Lists and pools are shared by all
 * tests, so ResetLandmarkMeshes() has to run between independent cases. The drawing tests render
 * into a small in-memory picture and judge it by pixel colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "maprender/LandmarkMeshes.h"
#include "maprender/RendererMemory.h"

namespace {

// A packed ring record: the count in bits 8 and up, then x, y pairs.
std::vector<int32_t> Packed(const std::vector<int32_t>& xy) {
    // The count is in points, not in numbers: ten coordinates are 5 points, so the header is 5 <<
    // 8 = 1280. An empty list gives a lone header of 0.
    std::vector<int32_t> out{static_cast<int32_t>(xy.size() / 2) << 8};
    out.insert(out.end(), xy.begin(), xy.end());
    return out;
}

// A closed ring of n points (the last repeats the first) round (0, 0).
std::vector<int32_t> Circle(int32_t n, double radius) {
    // Only n - 1 points are computed. The last is copied from the first, so the ring closes
    // exactly, whatever the rounding did.
    std::vector<int32_t> xy;
    for (int32_t i = 0; i < n - 1; ++i) {
        const double a = 2.0 * M_PI * i / (n - 1);
        xy.push_back(static_cast<int32_t>(std::lround(radius * std::cos(a))));
        xy.push_back(static_cast<int32_t>(std::lround(radius * std::sin(a))));
    }
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    return Packed(xy);
}

class LandmarkMeshesTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps meshes of an earlier test out of the counts and leaves none
    // behind for the next.
    void SetUp() override { ResetLandmarkMeshes(); }
    void TearDown() override { ResetLandmarkMeshes(); }
};

TEST_F(LandmarkMeshesTest, ShadeColourScalesEachChannelAndKeepsTheTopByte) {
    struct Case {
        double factor;
        uint32_t colour;
        uint32_t shaded;
    };
    // The factor 2.0 shows that channels stop at 255 and do not carry into their neighbour: 0x80
    // is 128, doubled 256, and becomes 0xFF, while 0x01 becomes 0x02. The top bytes 0xAA and 0x7F
    // come back unscaled.
    const Case cases[] = {
        {1.0, 0xAA336699u, 0xAA336699u},
        {0.7, 0x00FFFFFFu, 0x00B2B2B2u},  // 255 x 0.7 = 178.5 -> 178
        {0.7, 0x7F0A6400u, 0x7F074600u},  // 10 -> 7, 100 -> 70
        {2.0, 0x00FF8001u, 0x00FFFF02u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(ShadeColour(c.factor, c.colour), c.shaded);
    }
}

TEST_F(LandmarkMeshesTest, SolidRingGetsBottomAndTopVerticesAndShadedWalls) {
    // Walls (0, 10) north, (10, 0) east, (10, 10) diagonal, back (-20, -20),
    // then the closing wall of the repeated point.
    const std::vector<int32_t> ring = Packed({0, 0, 0, 10, 10, 10, 20, 20, 0, 0});
    const uint32_t c = 0x00C8C8C8u;
    ASSERT_EQ(AddExtrudedMesh(ring.data(), 12.5f, c, 0x0000FF00u, false), 1);
    ASSERT_EQ(OpaqueLandmarkMeshes().size(), 1u);
    EXPECT_TRUE(TranslucentLandmarkMeshes().empty());
    ExtrudedMesh& mesh = *OpaqueLandmarkMeshes()[0];
    EXPECT_FALSE(mesh.flat);
    EXPECT_EQ(mesh.GetFaceCount(), 5);
    // Each of the 5 ring points gives two vertices: point i on the ground at index i, and the same
    // point at the given height at index i + 5. So index 2 is the bottom of (10, 10) and index 8
    // the top of point 3, (20, 20). The ring's y becomes z, as y holds the height.
    ASSERT_EQ(mesh.arrays.vertexCount, 10);
    EXPECT_EQ(mesh.arrays.positions[2].x, 10.0f);
    EXPECT_EQ(mesh.arrays.positions[2].y, 0.0f);
    EXPECT_EQ(mesh.arrays.positions[2].z, 10.0f);
    EXPECT_EQ(mesh.arrays.positions[8].x, 20.0f);
    EXPECT_EQ(mesh.arrays.positions[8].y, 12.5f);
    EXPECT_EQ(mesh.arrays.positions[8].z, 20.0f);

    const uint32_t full = c;
    // The factor is the single-precision 0.7 (0.69999999): 200 -> 139.
    const uint32_t dark = 0x008B8B8Bu;
    // In this ring only wall 1, which runs purely along x, is darkened.
    const std::vector<uint32_t> wallColours = {full, dark, full, full, c};
    // Wall k is bottom k, top k, top k + 1, bottom k + 1, with tops 5 higher: wall 2 is 2, 7, 8,
    // 3. The last wall wraps to point 0 and ends in 5, 0.
    const std::vector<std::vector<int32_t>> quads = {
        {0, 5, 6, 1}, {1, 6, 7, 2}, {2, 7, 8, 3}, {3, 8, 9, 4}, {4, 9, 5, 0}};
    VertexStream& s = *mesh.GetStream();
    EXPECT_EQ(s.VertexCount(), 4);
    // Stepping on first proves that Rewind() really goes back. The loop then reads face 0 with no
    // NextFace() before it.
    s.NextFace();
    s.Rewind();
    for (int32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(std::vector<int32_t>(s.VertexIndices(), s.VertexIndices() + 4), quads[k]);
        EXPECT_EQ(s.FaceColour(), wallColours[k]);
        EXPECT_EQ(s.FaceTexture(), nullptr);
        EXPECT_EQ(s.TexCoordIndices(), nullptr);
        s.NextFace();
    }
}

TEST_F(LandmarkMeshesTest, FlatRingsAreOutlinesAndOversizedRingsAreSkipped) {
    const std::vector<int32_t> square = Packed({0, 0, 10, 0, 10, 10, 0, 0});
    ASSERT_EQ(AddExtrudedMesh(square.data(), 0.0f, 0x111111u, 0x222222u, true), 1);
    ASSERT_EQ(TranslucentLandmarkMeshes().size(), 1u);
    const ExtrudedMesh& flat = *TranslucentLandmarkMeshes()[0];
    EXPECT_TRUE(flat.flat);
    // A height of 0 makes the mesh flat: one vertex per point where a solid has two, and no wall
    // colours.
    EXPECT_EQ(flat.arrays.vertexCount, 4);
    EXPECT_EQ(flat.quads.wallColours, nullptr);
    EXPECT_EQ(flat.edgeColour, 0x222222u);

    struct Case {
        const char* name;
        int32_t points;
        float height;
        int32_t added;
    };
    // One vertex-pool chunk holds 1250 vertices.
    const Case cases[] = {
        {"solid of 625 points", 625, 10.0f, 1},
        {"solid of 626 points", 626, 10.0f, 0},
        {"flat of 1250 points", 1250, 0.0f, 1},
        {"flat of 1251 points", 1251, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = OpaqueLandmarkMeshes().size();
        EXPECT_EQ(AddExtrudedMesh(Circle(c.points, 500).data(), c.height, 1, 2, false), c.added);
        EXPECT_EQ(OpaqueLandmarkMeshes().size(), before + static_cast<size_t>(c.added));
    }
    // An empty ring adds nothing and returns 0, whether the zero stands in the record or in a
    // packed header.
    EXPECT_EQ(AddExtrudedMesh(PackedRingRecord{0, square.data()}, 5.0f, 1, 2, false), 0);
    EXPECT_EQ(AddExtrudedMesh(PackedRingRecord{4, square.data()}, 5.0f, 1, 2, false), 1);
    EXPECT_EQ(AddExtrudedMesh(Packed({}).data(), 5.0f, 1, 2, false), 0);
}

TEST_F(LandmarkMeshesTest, TheNextFrameReusesThePoolsAndAsksForNoMoreChunks) {
    std::vector<std::vector<int32_t>> rings;
    // The rings have 30 to 69 points, 1980 together. As solids they need 3960 vertices, more than
    // three chunks of 1250, so the test does cross chunk borders.
    for (int i = 0; i < 40; ++i) rings.push_back(Circle(30 + i, 100 + i));
    std::vector<const void*> first;
    size_t chunks[3] = {};
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        for (const auto& ring : rings) AddExtrudedMesh(ring.data(), 20.0f, 1, 2, false);
        ASSERT_EQ(OpaqueLandmarkMeshes().size(), rings.size());
        std::vector<const void*> meshes(OpaqueLandmarkMeshes().begin(),
                                        OpaqueLandmarkMeshes().end());
        if (frame == 0) {
            first = meshes;
            chunks[0] = VertexPool.ChunkCount();
            chunks[1] = MeshPool.ChunkCount();
            chunks[2] = WordPool.ChunkCount();
            EXPECT_GT(chunks[0], 1u);
            EXPECT_GT(chunks[1], 1u);
        } else {
            // Equal addresses in equal order show that the second frame got the same storage
            // again. The reset below rewinds the pools to their first chunk but keeps the chunks.
            EXPECT_EQ(meshes, first);
            EXPECT_EQ(VertexPool.ChunkCount(), chunks[0]);
            EXPECT_EQ(MeshPool.ChunkCount(), chunks[1]);
            EXPECT_EQ(WordPool.ChunkCount(), chunks[2]);
        }
        ResetLandmarkMeshes();
        EXPECT_TRUE(OpaqueLandmarkMeshes().empty());
        EXPECT_EQ(VertexPool.CurrentChunk(), 0);
    }
}

TEST_F(LandmarkMeshesTest, DistanceTestsCompareTheSquaredGroundDistance) {
    // Only x and z count: 3 x 3 + 4 x 4 = 25, while the 107 units between the heights are ignored.
    // The limit is already squared, and both tests are strict, so at exactly 25 a point is neither
    // within nor beyond.
    const float p[3] = {3.0f, 100.0f, 4.0f};
    const float q[3] = {0.0f, -7.0f, 0.0f};
    float d2 = 0;
    EXPECT_TRUE(IsWithinDistance(p, q, 25.5f, d2));
    EXPECT_EQ(d2, 25.0f);
    EXPECT_FALSE(IsWithinDistance(p, q, 25.0f, d2));
    EXPECT_TRUE(IsBeyondDistance(p, q, 24.5f, d2));
    EXPECT_FALSE(IsBeyondDistance(p, q, 25.0f, d2));
}

// The scene: a viewer 60 units up and 60 south of the ring's centre,
// looking north and down at 45 degrees; the background is black.
struct Scene {
    static constexpr int32_t kW = 160;
    static constexpr int32_t kH = 120;
    // The targets point into this object's own vectors and the rasterizer is given the targets'
    // addresses, so a Scene must not be copied. The stride is in bytes, 160 x 4 = 640. The result
    // of attaching is stored for the tests to assert, as ASSERT macros cannot be used in a
    // constructor.
    Scene() : colour(kW * kH, 0), depth(kW * kH, 0xFFFFFFFFu) {
        target.width = depthTarget.width = kW;
        target.height = depthTarget.height = kH;
        target.stride = depthTarget.stride = kW * 4;
        target.pixels = colour.data();
        depthTarget.pixels = depth.data();
        attached = r.AttachTarget(&target, &depthTarget, 0);
        // The root of 0.5, about 0.7071, is both the sine and the cosine of 45 degrees.
        const float h = std::sqrt(0.5f);
        state.pose = CameraPose{h, h, 0.0f, 1.0f, 0.0f, 60.0f, -60.0f};
        state.transformVertices = true;
    }
    int Count(uint32_t c) const {
        int n = 0;
        for (uint32_t p : colour) n += (p & 0xFFFFFFu) == c;
        return n;
    }
    std::vector<uint32_t> colour;
    std::vector<uint32_t> depth;
    RasterTarget target;
    RasterTarget depthTarget;
    Rasterizer3D r;
    RenderState3D state;
    bool attached = false;
};

TEST_F(LandmarkMeshesTest, RingsOfUpTo256PointsAreOutlinedLongerOnesOnlyWalled) {
    constexpr uint32_t kWall = 0x00C0C0C0u;
    constexpr uint32_t kEdge = 0x0000FF00u;
    struct Case {
        const char* name;
        int32_t points;
        float height;
        bool walls;
        bool outline;
    };
    const Case cases[] = {
        {"solid of 256 points", 256, 15.0f, true, true},
        {"solid of 300 points", 300, 15.0f, true, false},
        {"flat of 256 points", 256, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the ring of the case before would be drawn again and counted here.
        ResetLandmarkMeshes();
        Scene scene;
        ASSERT_TRUE(scene.attached);
        ASSERT_EQ(AddExtrudedMesh(Circle(c.points, 20).data(), c.height, kWall, kEdge, false), 1);
        DrawLandmarkMeshes(scene.state, scene.r);
        const int edge = scene.Count(kEdge);
        // Wall pixels are found by subtraction, neither background nor edge, because shading gives
        // the walls more than one colour.
        const int drawn = static_cast<int>(scene.colour.size()) - scene.Count(0);
        EXPECT_EQ(edge > 100, c.outline) << edge;
        EXPECT_EQ(drawn - edge > 100, c.walls) << drawn - edge;
    }
}

TEST_F(LandmarkMeshesTest, TranslucentMeshesBlendWithWhatIsBehind) {
    Scene scene;
    ASSERT_TRUE(scene.attached);
    // Red sits in the low byte and blue in bits 16 to 23. The ring below passes blue as its edge
    // colour and 0 as the other, so blue at the centre must come from the edge colour, and red
    // that is left must come from this fill.
    scene.r.FillColour(0xFF0000FFu);  // red
    ASSERT_EQ(AddExtrudedMesh(Circle(40, 20).data(), 0.0f, 0, 0x00FF0000u, true), 1);
    DrawLandmarkMeshes(scene.state, scene.r);
    // The ring's centre: 60 ahead and 60 down, the middle of the picture.
    const uint32_t centre =
        scene.colour[static_cast<size_t>(Scene::kH / 2 * Scene::kW + Scene::kW / 2)];
    const uint32_t red = centre & 0xFF;
    const uint32_t blue = (centre >> 16) & 0xFF;
    EXPECT_GT(red, 60u);
    EXPECT_LT(red, 200u);
    EXPECT_GT(blue, 60u);
    EXPECT_LT(blue, 200u);
}

}  // namespace
